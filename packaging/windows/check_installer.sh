#!/usr/bin/env bash
# check_installer.sh SETUP.EXE WINEPREFIX DRIVER.EXE SAMPLE_SITE
# Installs Brenvik silently under Wine, runs the installed brenvik-lookup.exe --demo, checks
# the uninstaller's registration (icon, size, publisher, version), the Start-menu entries when
# the window is packaged (战绩查询, and 战绩查询（示例） with --demo) and brenvik.exe --help
# naming the configuration file, runs the lookup on a configuration file that chooses the
# sample site, has DRIVER.EXE (brenvik-drive-installed.exe) use the window of each entry as a
# user does, on a virtual display (the first given the origin of SAMPLE_SITE, the Linux sample
# site program started on a free loopback port, through its settings dialog; the second on its
# own sample site), uninstalls silently and checks that nothing is left but the user's
# settings, the file the dialog wrote.
set -euo pipefail
setup=$1 driver=$3 sample_site=$4
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
here=$(cd "$(dirname "$0")" && pwd)
wine=wine
[[ -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64

folder="$WINEPREFIX/drive_c/Program Files/Brenvik"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/战绩查询.lnk"
demo_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/战绩查询（示例）.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenvik'
fail() { echo "installer check: $*" >&2; exit 1; }

[[ ! -e $folder ]] || fail "Brenvik is installed already in $WINEPREFIX"
"$wine" "$setup" /S
wineserver -w
[[ -f $folder/brenvik-lookup.exe ]] || fail "no brenvik-lookup.exe in Program Files\\Brenvik"
[[ -f $folder/uninstall.exe && -f $folder/README.txt && -f $folder/LICENSE.txt ]] || fail "files missing"
"$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no uninstaller registered"
for value in DisplayIcon EstimatedSize Publisher DisplayVersion; do
  "$wine" reg query "$key" /v "$value" >/dev/null 2>&1 || fail "the Add/Remove entry has no $value"
done
size=$("$wine" reg query "$key" /v EstimatedSize | tr -d '\r' | awk '/EstimatedSize/ {print $3}')
(( size > 500 )) || fail "EstimatedSize is $size KiB"
if [[ -f $folder/brenvik.exe ]]; then
  [[ -f $menu ]] || fail "no Start-menu entry 战绩查询"
  [[ -f $demo_menu ]] || fail "no Start-menu entry 战绩查询（示例）"
  # A shortcut holds its target and arguments in UTF-16: without the zero bytes they read as text.
  tr -d '\000' <"$demo_menu" | grep -aq -- '--demo' || fail "战绩查询（示例） does not pass --demo"
  tr -d '\000' <"$demo_menu" | grep -aq 'brenvik.exe' || fail "战绩查询（示例） does not start brenvik.exe"
  help=$("$wine" "C:\\Program Files\\Brenvik\\brenvik.exe" --help | tr -d '\r') || fail "brenvik.exe --help failed"
  grep -qF '%APPDATA%\Brenvik\brenvik.conf' <<<"$help" || fail "brenvik.exe --help does not name the configuration file"
fi

out=$("$wine" "C:\\Program Files\\Brenvik\\brenvik-lookup.exe" --demo 青石过客R2) || fail "brenvik-lookup.exe --demo failed"
grep -q '玩家等级：30级' <<<"$out" || fail "unexpected output: $out"
echo "installed brenvik-lookup.exe --demo 青石过客R2:"
echo "$out" | head -3

# The settings file the window's dialog writes: "demo = yes" has the lookup ask the sample site
# without --demo.
appdata=$(winepath -u "$("$wine" cmd /c echo %APPDATA% | tr -d '\r')")
mkdir -p "$appdata/Brenvik"
printf '# written by the settings dialog\r\ndemo = yes\r\n' >"$appdata/Brenvik/brenvik.conf"
out=$("$wine" "C:\\Program Files\\Brenvik\\brenvik-lookup.exe" 青石过客R2) || fail "brenvik-lookup.exe on demo = yes failed"
grep -q '玩家等级：30级' <<<"$out" || fail "unexpected output on demo = yes: $out"

# The Start-menu windows, driven from outside with no configuration file to begin with: the
# file the first one's settings dialog writes is the one the uninstaller must leave. The
# driver says what it checks.
if [[ -f $folder/brenvik.exe ]]; then
  rm "$appdata/Brenvik/brenvik.conf"
  # shellcheck source=../../tests/windows/sample_site.sh
  source "$here/../../tests/windows/sample_site.sh"
  site_folder=$(mktemp -d)
  trap 'kill "$site_pid" 2>/dev/null || true; rm -rf "$site_folder"' EXIT
  start_sample_site "$sample_site" "$site_folder"
  sh "$here/../../tests/win/run-on-display.sh" "$WINEPREFIX" "$driver" \
    "$(winepath -w "$menu")" "$(winepath -w "$demo_menu")" "$origin" || fail "the installed windows failed (above)"
  kill "$site_pid"
fi

settings=$(md5sum <"$appdata/Brenvik/brenvik.conf")
"$wine" "C:\\Program Files\\Brenvik\\uninstall.exe" /S
wineserver -w  # the silent uninstaller reruns itself from %TEMP% and returns at once
[[ ! -e $folder ]] || fail "Program Files\\Brenvik is still there: $(ls "$folder")"
[[ ! -e $menu ]] || fail "the Start-menu entry is still there"
[[ ! -e $demo_menu ]] || fail "the Start-menu entry 战绩查询（示例） is still there"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the uninstaller is still registered"; fi
[[ -f $appdata/Brenvik/brenvik.conf && $(md5sum <"$appdata/Brenvik/brenvik.conf") == "$settings" ]] ||
  fail "the uninstaller took or changed the user's settings"
echo "installed, ran, uninstalled: nothing left but the user's settings"
