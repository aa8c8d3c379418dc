#!/usr/bin/env bash
# Decoding a long GSM 06.10 WAV into a 16-bit PCM WAV: orvanta-cli convert against sox in the
# same run.
# Prints the CPU-time ratio (orvanta / sox; below 1 is faster) and both peak memories, for a
# short and a long file so that memory can be seen not to grow with the length.
# Usage: bench/gsm.sh [MINUTES]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
nice -n 5 cmake --build build-release --target orvanta-cli -j 2 >/dev/null
cli=$PWD/build-release/src/cli/orvanta-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVANTA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

# Speech-like material: a gliding harmonic tone with breath noise, coded by sox.
make_gsm() {
    local seconds=$1 out=$2
    sox -n -r 8000 -c 1 -b 16 "$work/pcm.wav" synth "$seconds" sawtooth 90-240 \
        synth "$seconds" pinknoise mix vol 0.4
    sox "$work/pcm.wav" -e gsm-full-rate "$out"
    rm -f "$work/pcm.wav"
}

# CPU seconds (user + system) and peak resident kilobytes of a command: the least of three runs,
# as the machine is shared and a single run can be held up by others.
measure() {
    for _ in 1 2 3; do
        /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
        cat "$work/time"
    done | awk 'NR == 1 || $1 + $2 < cpu { cpu = $1 + $2 } $3 > kb { kb = $3 }
                END { printf "%.2f %d\n", cpu, kb }'
}

run() {
    local label=$1 seconds=$2
    make_gsm "$seconds" "$work/in.wav"
    read -r ours_cpu ours_kb < <(measure "$cli" convert "$work/in.wav" "$work/ours.wav")
    # sox keeps the input's encoding unless told, so the PCM output is asked for explicitly.
    read -r sox_cpu sox_kb < <(measure sox -D "$work/in.wav" -e signed -b 16 "$work/sox.wav")
    [ "$(soxi -s "$work/ours.wav")" = "$(soxi -s "$work/sox.wav")" ] ||
        echo "warning: the two outputs differ in length"
    [ "$(soxi -e "$work/ours.wav")" = "$(soxi -e "$work/sox.wav")" ] ||
        echo "warning: the two outputs differ in encoding"
    awk -v l="$label" -v oc="$ours_cpu" -v sc="$sox_cpu" -v om="$ours_kb" -v sm="$sox_kb" 'BEGIN {
        printf "%-8s orvanta-cli %6.2f s %7d KiB   sox %6.2f s %7d KiB   cpu ratio %.2f\n",
               l, oc, om, sc, sm, (sc > 0 ? oc / sc : 0) }'
    rm -f "$work/in.wav" "$work/ours.wav" "$work/sox.wav"
}

echo "GSM 06.10 WAV decode to 16-bit PCM WAV (cpu ratio = orvanta-cli / sox)"
run "3 min" 180
run "$minutes min" $((minutes * 60))
