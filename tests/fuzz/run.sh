#!/usr/bin/env bash
# Runs every fuzz target built in BUILD (default build-fuzz) for SECONDS each (default 60),
# over its seed corpus and the page-sized seeds make_fuzz_seeds writes, with inputs up to a
# size fit for the target and the page's markers as a dictionary; fails on the first finding.
#   tests/fuzz/run.sh [SECONDS] [BUILD]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${2:-$top/build-fuzz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# The largest input of each target: the page targets reach past the download's 1 MiB reads,
# the query target holds a page and its pictures; the pictures stop at the picture cap.
max_len() {
  case $1 in
    fuzz_query) echo $((2 << 20)) ;;
    fuzz_picture) echo $((1 << 20)) ;;
    *) echo $((1 << 20)) ;;
  esac
}
generated=$work/generated
"$build"/tests/fuzz/make_fuzz_seeds "$generated"
for target in "$build"/tests/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  mkdir -p "$work/$name"
  seeds=$top/tests/fuzz/corpus/$name
  echo "== $name: ${seconds}s"
  dict=()
  [[ $name == fuzz_picture ]] || dict=(-dict="$top/tests/fuzz/page.dict")
  corpora=("$work/$name" "$seeds")
  [[ -d $generated/$name ]] && corpora+=("$generated/$name")
  if ! QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -max_len="$(max_len "$name")" "${dict[@]}" -artifact_prefix="$work/$name-" "${corpora[@]}" \
      >"$work/$name.log" 2>&1; then
    echo "!! $name found a problem:"
    tail -40 "$work/$name.log"
    for crash in "$work/$name"-*; do
      [[ -e $crash ]] && { echo "input (base64):"; base64 "$crash" | head -20; }
    done
    status=1
  else
    grep -E '^Done [0-9]+ runs' "$work/$name.log" | sed "s/^/   $name: /"
    grep -Eo 'INITED .*' "$work/$name.log" | head -1 | sed "s/^/   $name: /"
  fi
done
exit $status
