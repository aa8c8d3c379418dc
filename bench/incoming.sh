#!/usr/bin/env bash
# Benchmarks the incoming loader in one run and prints the figures:
#   - a 200 MB download from a loopback FTP server (pyftpdlib) with the FTP client against
#     curl's command-line tool on the same server (goal: at least 0.8 of curl's throughput);
#   - one "Manual one at a time" pass over folders of 1,000 and 10,000 waiting containers
#     (goal: the pass grows linearly, 10,000 taking at most 12 times as long as 1,000).
# Usage: bench/incoming.sh   (builds Release into build-bench first). Each figure is the least
# wall time of BENCH_RUNS runs (default 3): other work on the machine only ever adds time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${BENCH_RUNS:-3}
build=${ORVANTA_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BENCH=ON >/dev/null
nice -n 5 cmake --build "$build" --target incoming_bench -j2 >/dev/null
bench=$root/$build/bench/incoming_bench

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

least() { sort -n | head -1; }

# The download: the same file from the same server, written to the same disk.
mkdir -p "$work/root"
head -c 200000000 /dev/urandom > "$work/root/big.bin"
/usr/bin/python3 tests/dispatch/ftp_server.py --root "$work/root" --user pool:s3cret \
    > "$work/port" &
server=$!
for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
ours=$(for ((i = 0; i < runs; i++)); do
    "$bench" download "127.0.0.1:$port" pool s3cret big.bin "$work/ours.bin"
done | least)
cmp -s "$work/root/big.bin" "$work/ours.bin" || { echo "download differs" >&2; exit 1; }
theirs=$(for ((i = 0; i < runs; i++)); do
    curl -s -u pool:s3cret -o "$work/curl.bin" -w '%{time_total}\n' \
        "ftp://127.0.0.1:$port/big.bin"
done | least)
awk -v ours="$ours" -v theirs="$theirs" 'BEGIN {
    printf "download 200 MB: ours %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s), throughput %.2fx curl (goal >= 0.8)\n",
        ours, 200 / ours, theirs, 200 / theirs, theirs / ours }'

# The pass over waiting containers.
pass() {
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/data" "$work/config"
        ORVANTA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config" "$bench" pass "$1"
    done | least
}
small=$(pass 1000)
large=$(pass 10000)
awk -v small="$small" -v large="$large" 'BEGIN {
    printf "single-file pass: 1,000 containers %.3f s, 10,000 containers %.3f s, ratio %.1f (goal <= 12)\n",
        small, large, large / small }'
