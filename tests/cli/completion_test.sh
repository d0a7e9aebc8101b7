#!/usr/bin/env bash
# Runs brenvik-lookup's bash completion function as bash would for a few command lines and
# checks what it offers.
#   completion_test.sh <the built bash completion file>
set -u
# shellcheck source=/dev/null
source "${1:?usage: completion_test.sh <completion file>}"

# What the function offers for a command line already split into words, the last one being
# completed.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  _brenvik_lookup
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
}

failed=0
expect() {
  local want=$1
  shift
  local got
  got=$(offers "$@")
  if [[ $got != "$want" ]]; then
    printf 'completing "%s"\n  expected: %s\n  offered:  %s\n' "$*" "${want//$'\n'/ }" "${got//$'\n'/ }"
    failed=1
  fi
}

telecom=$(printf '电信%s\n' 一 二 三 四 五 六 七 八 九 十 十一 十二 十三 十四 十五 十六 十七 十八 十九)
expect '--server' brenvik-lookup --ser
expect "$telecom" brenvik-lookup --server 电信
expect "$telecom" brenvik-lookup --json --server = 电信  # --server=电信
expect '祖安\(电信二\)' brenvik-lookup --server 祖
expect "$(printf '教育网专区\\(教育一\\)\n教育一')" brenvik-lookup 青石过客R2 --server 教
expect "$(printf -- '--json\n--jobs')" brenvik-lookup --j
expect "$(printf "1\n"; seq 10 16)" brenvik-lookup --jobs 1
expect '' brenvik-lookup 青石
# All 26 entries and 26 short names when nothing is typed yet.
count=$(offers brenvik-lookup --server '' | wc -l)
[[ $count -eq 52 ]] || { echo "--server with nothing typed offers $count words, not 52"; failed=1; }
exit $failed
