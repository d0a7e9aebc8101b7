#!/usr/bin/env bash
# same_output_as_linux.sh LINUX_LOOKUP LINUX_SITE WINDOWS_LOOKUP LAUNCHER...
# brenvik-lookup.exe (run through LAUNCHER, Wine) and the Linux brenvik-lookup ask one sample
# site (the Linux program LINUX_SITE, on a free loopback port) for its three players and a
# name it does not know, as text and as JSON: standard output, standard error and the exit
# code must be the same, byte for byte.
set -euo pipefail
# shellcheck source=sample_site.sh
source "$(dirname "$0")/sample_site.sh"
linux_lookup=$1 linux_site=$2 windows_lookup=$3
shift 3
launcher=("$@")

work=$(mktemp -d)
site_pid=
cleanup() {
  [[ -n $site_pid ]] && kill "$site_pid" 2>/dev/null && wait "$site_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_sample_site "$linux_site" "$work"

failed=0
for name in 青石过客R2 疾风之影 新来的小兵 无此玩家; do
  for format in text json; do
    args=(--stats-origin "$origin" --image-origin "$origin" --server 电信二 "$name")
    [[ $format == json ]] && args=(--json "${args[@]}")
    set +e
    "$linux_lookup" "${args[@]}" >"$work/linux.out" 2>"$work/linux.err"
    linux_code=$?
    "${launcher[@]}" "$windows_lookup" "${args[@]}" >"$work/windows.out" 2>"$work/windows.err"
    windows_code=$?
    set -e
    if ! cmp -s "$work/linux.out" "$work/windows.out" || ! cmp -s "$work/linux.err" "$work/windows.err" ||
       [[ $linux_code != "$windows_code" ]]; then
      echo "DIFFERENT: $name ($format): exit codes $linux_code (Linux), $windows_code (Windows)"
      diff <(od -c "$work/linux.out") <(od -c "$work/windows.out") | head -20 || true
      diff "$work/linux.err" "$work/windows.err" | head -10 || true
      failed=1
    else
      echo "same: $name ($format), exit code $linux_code, $(wc -c <"$work/linux.out") bytes"
    fi
  done
done
exit "$failed"
