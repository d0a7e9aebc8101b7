#!/usr/bin/env bash
# messages_language.sh WINDOWS_LOOKUP LAUNCHER...
# brenvik-lookup.exe (run through LAUNCHER, Wine) speaks the user's UI language: Wine derives it
# from the Unix locale it starts in (here LC_ALL: a Debian machine with no zh_CN locale
# generated gives Wine's setlocale nothing for LANG alone). Chinese help, with the Windows
# place of the configuration file, and a Chinese usage error; English in the C locale. The
# output goes to a pipe: UTF-8.
set -euo pipefail
windows_lookup=$1
shift
launcher=("$@")
failed=0
expect() {  # expect WHAT TEXT EXPECTED: TEXT holds EXPECTED
  if grep -qF -- "$3" <<<"$2"; then echo "ok: $1"; else echo "FAILED: $1: no $3 in:"; head -c 600 <<<"$2"; echo; failed=1; fi
}
run() {  # run LOCALE ARGUMENT...: standard output and error together
  local locale=$1
  shift
  env -u LC_MESSAGES LC_ALL="$locale" LANG="$locale" "${launcher[@]}" "$windows_lookup" "$@" 2>&1 | tr -d '\r' || true
}

help=$(run zh_CN.UTF-8 --help)
expect "Chinese help" "$help" "用法：brenvik-lookup [选项] NAME..."
expect "Chinese help: the configuration file's Windows place" "$help" '  %APPDATA%\Brenvik\brenvik.conf，选项和环境变量都没有给出地址时读取；'
expect "Chinese help: the exit status" "$help" "  2  用法错误："
expect "a Chinese usage error" "$(run zh_CN.UTF-8 --bogus)" "brenvik-lookup: 未知选项 --bogus（参见 brenvik-lookup --help）"
expect "a Taiwanese locale reads the same Chinese" "$(run zh_TW.UTF-8 --bogus)" "brenvik-lookup: 未知选项 --bogus"
help=$(run C.UTF-8 --help)
expect "English help" "$help" "Usage: brenvik-lookup [options] NAME..."
expect "English help: the configuration file's Windows place" "$help" '  %APPDATA%\Brenvik\brenvik.conf, read when'
exit "$failed"
