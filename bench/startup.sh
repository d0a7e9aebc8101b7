#!/usr/bin/env bash
# Start-up time and memory of the brenvik window against the floor, an empty Qt Widgets
# window of the same size (empty_window, built with the benchmarks), in the same run: the
# two programs take turns, run after run. The sample site is up on a free loopback port that
# brenvik is pointed at (BRENVIK_STATS_ORIGIN, BRENVIK_IMAGE_ORIGIN), so the promotional
# download is a loopback round trip and not part of what is measured.
#
#   bench/startup.sh <build-dir> [runs]
#
# Xvfb: process start to the window mapped on the X display (polled with xdotool).
# offscreen: process start to the first moment the GUI thread sits in its event loop's poll
# (the window is shown right before the loop starts), read from /proc.
# Both print every run and the median in milliseconds. Then, per platform, the idle resident
# memory (VmRSS two seconds after the window is up, median of three runs) and the peak RSS
# (/usr/bin/time -v) of a session that starts, waits two seconds and is closed.
set -euo pipefail
build=${1:?usage: startup.sh <build-dir> [runs]}
runs=${2:-11}
app="$build/app/brenvik"
floor="$build/bench/empty_window"
site="$build/tools/sample-site/brenvik-sample-site"
[[ -x $floor ]] || { echo "$floor is missing: build the target empty_window" >&2; exit 1; }
export FONTCONFIG_FILE="$(cd "$(dirname "$0")/.." && pwd)/app/fonts/brenvik-fonts.conf"
log=${BRENVIK_STARTUP_LOG:-/dev/null}

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

# The site writes "sample site on <origin>/" once it listens.
sitelog=$(mktemp)
"$site" --port 0 >"$sitelog" &
pids+=($!)
for _ in $(seq 100); do [[ -s $sitelog ]] && break; sleep 0.05; done
origin=$(sed -n 's|^sample site on \(.*\)/$|\1|p' "$sitelog")
rm -f "$sitelog"
[[ -n $origin ]] || { echo "the sample site did not start" >&2; exit 1; }
export BRENVIK_STATS_ORIGIN=$origin BRENVIK_IMAGE_ORIGIN=$origin

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f\n", m}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f\n", a / b}'; }

# Xvfb picks a free display itself and writes its number when it is ready. -noreset: by
# default it resets when its last client leaves, and a program that connects during the
# reset finds no display (the first run, right after the check below, now and then).
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$displayfile" >/dev/null 2>>"$log" &
pids+=($!)
for _ in $(seq 200); do [[ -s $displayfile ]] && break; sleep 0.05; done
display=:$(tr -d '[:space:]' <"$displayfile")
rm -f "$displayfile"
ready=no
for _ in $(seq 200); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && { ready=yes; break; }; sleep 0.05; done
[[ $ready == yes ]] || { echo "Xvfb did not start" >&2; exit 1; }

# syscall numbers of poll (7) and ppoll (271) on x86-64.
in_poll() { local s; s=$(cut -d' ' -f1 "/proc/$1/syscall" 2>/dev/null) || return 1; [[ $s == 7 || $s == 271 ]]; }

# start <program> <platform>: starts it and sets app_pid.
start() {
  DISPLAY=$display QT_QPA_PLATFORM=$2 "$1" >/dev/null 2>>"$log" &
  app_pid=$!
  app_program=$1
}
gone() {
  local status=0
  wait "$app_pid" || status=$?
  echo "$app_program exited with status $status before $1" >&2
  exit 1
}
# up <platform>: waits until the window of app_pid is up (see the top).
up() {
  if [[ $1 == xcb ]]; then
    until DISPLAY=$display xdotool search --onlyvisible --pid "$app_pid" >/dev/null 2>&1; do
      kill -0 "$app_pid" 2>/dev/null || gone "its window showed"
    done
  else
    # Two polls in a row 2 ms apart: the event loop, not one of libcurl's short waits.
    until in_poll "$app_pid" && sleep 0.002 && in_poll "$app_pid"; do
      kill -0 "$app_pid" 2>/dev/null || gone "its event loop ran"
    done
  fi
}
stop() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; }
# startup_ms <program> <platform>
startup_ms() {
  local begin end
  begin=$(now_ns)
  start "$1" "$2"
  up "$2"
  end=$(now_ns)
  stop
  if [[ $2 == xcb ]]; then echo $(( (end - begin) / 1000000 )); else echo $(( (end - begin) / 1000000 - 2 )); fi
}
# idle_mb <program> <platform>: VmRSS two seconds after the window is up.
idle_mb() {
  local rss
  start "$1" "$2"
  up "$2"
  sleep 2
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")
  stop
  awk -v k="$rss" 'BEGIN {printf "%.1f\n", k / 1024}'
}

for platform in xcb offscreen; do
  name=$([[ $platform == xcb ]] && echo xvfb || echo offscreen)
  app_times=()
  floor_times=()
  for _ in $(seq "$runs"); do
    app_times+=($(startup_ms "$app" $platform))
    floor_times+=($(startup_ms "$floor" $platform))
  done
  app_median=$(printf '%s\n' "${app_times[@]}" | median)
  floor_median=$(printf '%s\n' "${floor_times[@]}" | median)
  echo "$name start-up ms, brenvik: ${app_times[*]}"
  echo "$name start-up ms, empty window: ${floor_times[*]}"
  echo "$name median ms: brenvik $app_median, empty window $floor_median, ratio $(ratio "$app_median" "$floor_median")"
done

for platform in xcb offscreen; do
  name=$([[ $platform == xcb ]] && echo xvfb || echo offscreen)
  app_idle=()
  floor_idle=()
  for _ in 1 2 3; do
    app_idle+=($(idle_mb "$app" $platform))
    floor_idle+=($(idle_mb "$floor" $platform))
  done
  app_median=$(printf '%s\n' "${app_idle[@]}" | median)
  floor_median=$(printf '%s\n' "${floor_idle[@]}" | median)
  echo "$name idle RSS MiB: brenvik $app_median, empty window $floor_median, difference $(awk -v a="$app_median" -v b="$floor_median" 'BEGIN {printf "%.1f", a - b}')"
done

for platform in offscreen xcb; do
  for program in "$app" "$floor"; do
    report=$(mktemp)
    DISPLAY=$display QT_QPA_PLATFORM=$platform /usr/bin/time -v -o "$report" timeout -s TERM 2 "$program" >/dev/null 2>&1 || true
    rss=$(awk '/Maximum resident set size/ {print $NF}' "$report")
    rm -f "$report"
    echo "$platform session peak RSS, $(basename "$program"): $((rss / 1024)) MiB"
  done
done
