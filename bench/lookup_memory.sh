#!/usr/bin/env bash
# brenvik-lookup's memory over long runs, and how soon it stops when its reader goes away.
#
#   bench/lookup_memory.sh <build-dir> [runs] [names] [closed-port-names] [closed-port-runs]
#
# 1. Peak resident memory (/usr/bin/time's maximum RSS) of --demo with 100 names and with
#    `names` (default 100,000) from standard input, found and missing players alike, and
#    the ratio of the two.
# 2. Peak resident memory of `closed-port-names` (default 2,000,000) names against a port
#    where nothing listens (every page refused), and its wall time.
# 3. `| head -1` on 300 missing players at --jobs 16 against a loopback server: the requests
#    (connects, seen with strace) in all and those after the lookup's first write.
# Each figure is printed for every run, with the median.
set -euo pipefail
build=${1:?usage: lookup_memory.sh <build-dir> [runs] [names] [closed-port-names]}
runs=${2:-3}
many=${3:-100000}
closedMany=${4:-2000000}
closedRuns=${5:-$runs}  # a run of 2,000,000 takes about a quarter of an hour
lookup="$build/cli/brenvik-lookup"

median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f\n", m}'; }

# `count` names, a found player and three others in turn.
names() {
  awk -v n="$1" 'BEGIN {for (i = 1; i <= n; i++) {k = i % 4; print (k == 0 ? "青石过客R2" : k == 1 ? "疾风之影" : k == 2 ? "新来的小兵" : "nobody" i)}}'
}

# Peak RSS in KiB of the lookup reading `count` names; extra arguments go to the lookup.
peak() {
  local count=$1; shift
  local report
  report=$(mktemp)
  names "$count" | /usr/bin/time -f '%M %e' -o "$report" "$lookup" "$@" - >/dev/null 2>&1 || true
  tail -n 1 "$report"
  rm -f "$report"
}

# --- 1. --demo, 100 names against `many` --------------------------------------------------
for which in small large; do
  count=100; [[ $which == large ]] && count=$many
  kib=(); secs=()
  for _ in $(seq "$runs"); do
    read -r k s < <(peak "$count" --demo --json)
    kib+=("$k"); secs+=("$s")
  done
  med=$(printf '%s\n' "${kib[@]}" | median)
  echo "--demo, $count names: peak RSS KiB ${kib[*]}  median $med (wall s ${secs[*]})"
  printf -v "$which" '%s' "$med"
done
awk -v a="$large" -v b="$small" 'BEGIN {printf "ratio %.2f (target <= 1.5)\n", a/b}'

# --- 2. a closed port ----------------------------------------------------------------------
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
kib=(); secs=()
for _ in $(seq "$closedRuns"); do
  read -r k s < <(peak "$closedMany" --json --jobs 16 --stats-origin "http://127.0.0.1:$port" \
                       --image-origin "http://127.0.0.1:$port")
  kib+=("$k"); secs+=("$s")
done
echo "closed port, $closedMany names: peak RSS KiB ${kib[*]}  median $(printf '%s\n' "${kib[@]}" | median)" \
     "(wall s ${secs[*]}, median $(printf '%s\n' "${secs[@]}" | median))"

# --- 3. | head -1 ------------------------------------------------------------------------
counts=$(mktemp)  # the server's port
python3 - "$counts" <<'PY' &
import socket, sys, threading
out = sys.argv[1]
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0)); server.listen(256)
with open(out, "w") as f: f.write(f"port {server.getsockname()[1]}\n")
def serve(conn):
    with conn:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk: return
            data += chunk
        body = b"<html></html>"
        conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^port' "$counts" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^port //p' "$counts")
total=(); after=()
for _ in $(seq "$runs"); do
  # The lookup's own connects and writes, in order (strace): the requests in all and those
  # after its first write to standard output.
  trace=$(mktemp)
  seq -f nobody%g 300 | { strace -f -qq -e trace=connect,write -o "$trace" "$lookup" --json --jobs 16 \
      --stats-origin "http://127.0.0.1:$port" --image-origin "http://127.0.0.1:$port" - 2>/dev/null || true; } |
    head -n 1 >/dev/null
  read -r all late < <(awk -v p="htons($port)" '
      index($0, "connect(") && index($0, p) {n++; if (written) m++}
      /write\(1,/ {written = 1}
      END {print n + 0, m + 0}' "$trace")
  rm -f "$trace"
  total+=("$all"); after+=("$late")
done
echo "| head -1, 300 names, --jobs 16: requests ${total[*]} (median $(printf '%s\n' "${total[@]}" | median))," \
     "after the first report ${after[*]} (median $(printf '%s\n' "${after[@]}" | median); target <= 16 x 2 = 32)"
