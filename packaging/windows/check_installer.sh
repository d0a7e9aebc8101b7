#!/usr/bin/env bash
# check_installer.sh SETUP.EXE WINEPREFIX
# Installs Brenvik silently under Wine, runs the installed brenvik-lookup.exe --demo, checks
# the uninstaller's registration (and the Start-menu entry when the window is packaged),
# uninstalls silently and checks that nothing is left.
set -euo pipefail
setup=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
wine=wine
[[ -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64

folder="$WINEPREFIX/drive_c/Program Files/Brenvik"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/战绩查询.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenvik'
fail() { echo "installer check: $*" >&2; exit 1; }

[[ ! -e $folder ]] || fail "Brenvik is installed already in $WINEPREFIX"
"$wine" "$setup" /S
wineserver -w
[[ -f $folder/brenvik-lookup.exe ]] || fail "no brenvik-lookup.exe in Program Files\\Brenvik"
[[ -f $folder/uninstall.exe && -f $folder/README.txt && -f $folder/LICENSE.txt ]] || fail "files missing"
"$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no uninstaller registered"
if [[ -f $folder/brenvik.exe ]]; then
  [[ -f $menu ]] || fail "no Start-menu entry 战绩查询"
fi

out=$("$wine" "C:\\Program Files\\Brenvik\\brenvik-lookup.exe" --demo 青石过客R2) || fail "brenvik-lookup.exe --demo failed"
grep -q '玩家等级：30级' <<<"$out" || fail "unexpected output: $out"
echo "installed brenvik-lookup.exe --demo 青石过客R2:"
echo "$out" | head -3

"$wine" "C:\\Program Files\\Brenvik\\uninstall.exe" /S
wineserver -w  # the silent uninstaller reruns itself from %TEMP% and returns at once
[[ ! -e $folder ]] || fail "Program Files\\Brenvik is still there: $(ls "$folder")"
[[ ! -e $menu ]] || fail "the Start-menu entry is still there"
if "$wine" reg query "$key" >/dev/null 2>&1; then fail "the uninstaller is still registered"; fi
echo "installed, ran, uninstalled: nothing left"
