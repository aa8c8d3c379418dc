#!/usr/bin/env bash
# The main window with 10,000 dictations in "Current", offscreen, against the same window with
# an empty data folder, in one run (milliseconds; goals: the list shown within 500 ms of start,
# the next input handled within 50 ms of a done):
#   - start: construction of the window until the list view holds every row and has painted
#     (best of BENCH_RUNS starts on the empty folder; two starts on the full one: the first
#     after loading, when every record's status is new, the second after a restart);
#   - after a done of the selected dictation, a delete and a new arrival: how long each holds
#     the window's thread, the wait of an input posted meanwhile, and the longest wait of inputs
#     posted every 10 ms during the two seconds after it.
# Usage: bench/list.sh [DICTATIONS]   (builds Release into build-release-window first)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-10000}
runs=${BENCH_RUNS:-3}
build=build-release-window
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
mkdir -m 700 "$work/runtime"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BENCH=ON >/dev/null
nice -n 5 cmake --build "$build" --target list_window -j2 >/dev/null

# Records as the loaders leave them: the keys of a received container, a quarter of a second of
# 8 kHz audio, and notes for every third dictation.
make_records() {
    python3 - "$1" "$count" <<'PY'
import os, struct, sys
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder, mode=0o700, exist_ok=True)
frames = 2000
wav = (b"RIFF" + struct.pack("<I", 36 + 2 * frames) + b"WAVEfmt " +
       struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" +
       struct.pack("<I", 2 * frames) + bytes(2 * frames))
def put(path, data):
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as out:
        out.write(data)
for i in range(1, count + 1):
    base = os.path.join(folder, "%.8d" % i)
    keys = {"name": "Letter %d to client" % i, "date": 1700000000 + 97 * i,
            "priority": (25, 50, 80)[i % 3], "sendername": "Dr. Author %d" % (i % 40),
            "senderemail": "author%d@example.org" % (i % 40), "senderid": 1000 + i % 40,
            "number": i, "company": "Practice %d" % (i % 40), "phone": "01632 960%03d" % (i % 1000),
            "address1": "%d Harbour Street" % (i % 200), "status": "Received",
            "loadfile": "/srv/incoming/author%d/dictation%d.dct" % (i % 40, i),
            "loadcomplete": "true", "loadfiledate": 1700000000 + 97 * i, "nowf": 1}
    put(base + ".dat", ("[file]\n" + "".join("%s=%s\n" % kv for kv in keys.items())).encode())
    put(base + ".wav", wav)
    if i % 3 == 0:
        put(base + ".txt", b"Dear Sir,\r\nthank you for your letter of the %d. " % i + b"x" * 300 + b"\0")
PY
}

# The window's figures; Qt's remarks on the offscreen platform go to a log shown on failure.
window() {
    "$build/bench/list_window" "$@" 2>"$work/window.log" || { cat "$work/window.log" >&2; exit 1; }
}
best_empty=""
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/empty"
    line=$(ORVANTA_DATA_DIR="$work/empty" window 0)
    ms=${line#start=}
    best_empty=$(awk -v a="$ms" -v b="$best_empty" 'BEGIN { print (b == "" || a < b) ? a : b }')
done

make_records "$work/full/Current"
first=$(ORVANTA_DATA_DIR="$work/full" window "$count")
second=$(ORVANTA_DATA_DIR="$work/full" window "$((count - 1))")

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
echo "start, empty data folder: ${best_empty} ms (best of $runs)"
for run in first second; do
    line=${!run}
    rows=$count
    [[ $run == second ]] && rows=$((count - 1))
    echo "$run start with $rows dictations: $(field start "$line") ms" \
        "(+$(awk -v a="$(field start "$line")" -v b="$best_empty" 'BEGIN { printf "%.1f", a - b }') ms" \
        "over the empty folder; goal: within 500 ms)"
    for action in done delete arrival; do
        echo "  $action: holds the window $(field ${action}_hold "$line") ms, next input after" \
            "$(field ${action}_next "$line") ms (goal: within 50 ms), longest input wait in" \
            "the 2 s after: $(field ${action}_later "$line") ms"
    done
done
