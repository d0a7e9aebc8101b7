# Sourced by the Windows test scripts: start_sample_site PROGRAM FOLDER starts the Linux sample
# site program on a free loopback port, its process in $site_pid and its origin in $origin
# (FOLDER holds its first line); exits the script when it does not start.
start_sample_site() {
  "$1" --port 0 >"$2/site" &
  site_pid=$!
  for _ in $(seq 100); do
    grep -q '^sample site on ' "$2/site" 2>/dev/null && break
    sleep 0.1
  done
  origin=$(sed -n 's|^sample site on \(.*\)/$|\1|p' "$2/site")
  [[ -n $origin ]] || { echo "the sample site did not start"; exit 1; }
}
