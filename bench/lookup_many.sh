#!/usr/bin/env bash
# brenvik-lookup with several names against the sample site program on a free loopback port.
#
#   bench/lookup_many.sh <build-dir> [runs]
#
# 1. Overlap: the site holds every answer back 300 ms; one name, then eight found players with
#    --jobs 8 and --jobs 4. Each run's wall time and the medians, and the ratios to one name;
#    and, for comparison, the eight names one run each, one after another.
# 2. Throughput: the site answers at once; 200 names (found and missing players alike) with
#    --jobs 1, 4 and 16: the medians, lookups per second, and the lookup's own CPU time
#    (user + system, from /usr/bin/time) against its wall time, with the start-up of the
#    program alone (--version) for comparison.
set -euo pipefail
build=${1:?usage: lookup_many.sh <build-dir> [runs]}
runs=${2:-7}
lookup="$build/cli/brenvik-lookup"
site="$build/tools/sample-site/brenvik-sample-site"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# Starts the site with the given latency; its origin in $origin.
start_site() {
  local log
  log=$(mktemp)
  "$site" --port 0 --latency-ms "$1" >"$log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $log ]] && break; sleep 0.05; done
  origin=$(sed -n 's|^sample site on \(.*\)/$|\1|p' "$log")
  rm -f "$log"
  [[ -n $origin ]] || { echo "the sample site did not start" >&2; exit 1; }
}

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f\n", m}'; }

# Runs the lookup `runs` times with the given arguments; prints the runs and sets $med (ms).
time_runs() {
  local label=$1; shift
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(now_ns)
    if [[ $1 == sh ]]; then
      BRENVIK_STATS_ORIGIN=$origin BRENVIK_IMAGE_ORIGIN=$origin "$@"
    else
      BRENVIK_STATS_ORIGIN=$origin BRENVIK_IMAGE_ORIGIN=$origin "$lookup" "$@" >/dev/null || [[ $? -eq 1 ]]
    fi
    end=$(now_ns)
    times+=($(( (end - start) / 1000000 )))
  done
  med=$(printf '%s\n' "${times[@]}" | median)
  echo "$label ms: ${times[*]}  median $med"
}

# --- overlap at 300 ms an answer ----------------------------------------------------------
start_site 300
eight=(青石过客R2 疾风之影 新来的小兵 青石过客R2 疾风之影 新来的小兵 青石过客R2 疾风之影)
time_runs "1 name" 青石过客R2; one=$med
time_runs "8 names --jobs 8" --jobs 8 "${eight[@]}"; j8=$med
time_runs "8 names --jobs 4" --jobs 4 "${eight[@]}"; j4=$med
awk -v a="$j8" -v b="$j4" -v o="$one" 'BEGIN {printf "ratio to one name: --jobs 8 %.2f, --jobs 4 %.2f\n", a/o, b/o}'
# As before several names were taken: one run per name, one after another.
time_runs "8 runs of one name" sh -c 'for n in "$@"; do "$0" "$n" >/dev/null || [ $? -eq 1 ]; done' "$lookup" "${eight[@]}"
cleanup; pids=()

# --- throughput at 0 ms -------------------------------------------------------------------
start_site 0
names=()
for i in $(seq 200); do
  case $((i % 4)) in
    0) names+=(青石过客R2) ;; 1) names+=(疾风之影) ;; 2) names+=(新来的小兵) ;; 3) names+=("nobody$i") ;;
  esac
done
time_runs "start-up (--version)" --version; startup=$med
for jobs in 1 4 16; do
  time_runs "200 names --jobs $jobs" --jobs "$jobs" "${names[@]}"
  awk -v m="$med" -v s="$startup" 'BEGIN {printf "  lookups/s %.0f (%.0f without the start-up)\n", 200000/m, 200000/(m-s)}'
  report=$(mktemp)
  BRENVIK_STATS_ORIGIN=$origin BRENVIK_IMAGE_ORIGIN=$origin /usr/bin/time -f '%e %U %S' -o "$report" \
    "$lookup" --jobs "$jobs" "${names[@]}" >/dev/null || true
  read -r wall user sys < <(tail -n 1 "$report")
  rm -f "$report"
  echo "  one run: wall ${wall}s, lookup CPU user ${user}s + system ${sys}s"
done
