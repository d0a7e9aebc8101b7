#!/usr/bin/env bash
# input_encodings.sh LINUX_SITE WINDOWS_LOOKUP LAUNCHER...
# brenvik-lookup.exe (run through LAUNCHER, Wine) reads what a Windows user's editors save: a
# names file in GBK on a Chinese system (Wine in a zh_CN locale: code page 936), names in
# UTF-16 with a byte-order mark, and a configuration file in UTF-16 ("Unicode" in Notepad) in
# %APPDATA%\Brenvik pointing at a sample site (the Linux program LINUX_SITE on a free port).
set -euo pipefail
# shellcheck source=sample_site.sh
source "$(dirname "$0")/sample_site.sh"
linux_site=$1 windows_lookup=$2
shift 2
launcher=("$@")

work=$(mktemp -d)
site_pid=
config=
cleanup() {
  [[ -n $site_pid ]] && kill "$site_pid" 2>/dev/null && wait "$site_pid" 2>/dev/null
  [[ -n $config ]] && rm -f "$config"
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
expect() {  # expect WHAT FILE TEXT: FILE holds TEXT
  if grep -qF -- "$3" "$2"; then echo "ok: $1"; else echo "FAILED: $1: no $3 in:"; head -c 400 "$2"; echo; failed=1; fi
}

# 青石过客R2 in GBK, CR LF as Notepad ends its lines.
printf '\307\340\312\257\271\375\277\315R2\r\n' |
  LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "${launcher[@]}" "$windows_lookup" --demo --json - >"$work/gbk.out" 2>&1 || true
expect "a GBK names file" "$work/gbk.out" '"name":"青石过客R2","server":"艾欧尼亚(电信一)"'

# "nobody" and 青石 in UTF-16 LE with its mark.
printf '\377\376n\000o\000b\000o\000d\000y\000\r\000\n\000\122\227\363\167\r\000\n\000' |
  "${launcher[@]}" "$windows_lookup" --demo --json - >"$work/utf16.out" 2>&1 || true
expect "UTF-16 names, first" "$work/utf16.out" '"name":"nobody"'
expect "UTF-16 names, second" "$work/utf16.out" '"name":"青石"'

# The configuration file in UTF-16 LE, where the program looks for it.
start_sample_site "$linux_site" "$work"
appdata=$("${launcher[@]}" cmd /c echo %APPDATA% | tr -d '\r')
folder=$(WINEPREFIX=${WINEPREFIX:-} "${launcher[@]}" winepath -u "$appdata\\Brenvik" 2>/dev/null | tr -d '\r')
[[ -n $folder ]] || { echo "no %APPDATA% folder"; exit 1; }
mkdir -p "$folder"
config="$folder/brenvik.conf"
{ printf '\377\376'; printf '# 镜像\r\nstats-origin = %s\r\nimage-origin = %s\r\n' "$origin" "$origin" | iconv -f UTF-8 -t UTF-16LE; } >"$config"
env -u BRENVIK_STATS_ORIGIN -u BRENVIK_IMAGE_ORIGIN "${launcher[@]}" "$windows_lookup" --json 青石过客R2 >"$work/config.out" 2>&1 || true
expect "a UTF-16 configuration file" "$work/config.out" "\"address\": \"$origin/playerDetail.php?"
exit "$failed"
