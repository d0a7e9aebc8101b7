#!/usr/bin/env bash
# same_output_as_linux.sh LINUX_LOOKUP LINUX_SITE WINDOWS_LOOKUP LAUNCHER...
# brenvik-lookup.exe (run through LAUNCHER, Wine) and the Linux brenvik-lookup ask one sample
# site (the Linux program LINUX_SITE, on a free loopback port) for its three players and a
# name it does not know, as text and as JSON, in English and in Chinese (the locale's LC_ALL
# chooses on Linux, and Wine's UI language, which Wine derives from it), and a site where
# nobody answers: standard output, standard error and the exit code must be the same, byte for
# byte. In the Chinese locale the names go through standard input: Wine converts a command
# line in a locale the machine's C library lacks (no zh_CN generated) through the wrong code
# page.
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

nobody=http://127.0.0.1:$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
failed=0
for locale in C.UTF-8 zh_CN.UTF-8; do
for name in 青石过客R2 疾风之影 新来的小兵 无此玩家 nobody-answers; do
  for format in text json; do
    stats=$origin
    [[ $name == nobody-answers ]] && stats=$nobody
    if [[ $locale == C.UTF-8 ]]; then
      args=(--stats-origin "$stats" --image-origin "$origin" --server 电信二 "$name")
      : >"$work/in"
    else
      args=(--stats-origin "$stats" --image-origin "$origin" -)
      printf '%s\n' "$name" >"$work/in"
    fi
    [[ $format == json ]] && args=(--json "${args[@]}")
    set +e
    env -u LC_MESSAGES LC_ALL="$locale" LANG="$locale" "$linux_lookup" "${args[@]}" <"$work/in" \
      >"$work/linux.out" 2>"$work/linux.err"
    linux_code=$?
    env -u LC_MESSAGES LC_ALL="$locale" LANG="$locale" "${launcher[@]}" "$windows_lookup" "${args[@]}" <"$work/in" \
      >"$work/windows.out" 2>"$work/windows.err"
    windows_code=$?
    set -e
    if ! cmp -s "$work/linux.out" "$work/windows.out" || ! cmp -s "$work/linux.err" "$work/windows.err" ||
       [[ $linux_code != "$windows_code" ]]; then
      echo "DIFFERENT: $name ($format, $locale): exit codes $linux_code (Linux), $windows_code (Windows)"
      diff <(od -c "$work/linux.out") <(od -c "$work/windows.out") | head -20 || true
      diff "$work/linux.err" "$work/windows.err" | head -10 || true
      failed=1
    else
      echo "same: $name ($format, $locale), exit code $linux_code, $(wc -c <"$work/linux.out") bytes"
    fi
  done
done
done
exit "$failed"
