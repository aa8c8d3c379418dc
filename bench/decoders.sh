#!/usr/bin/env bash
# Benchmarks the decoders of compressed dictation formats against ffmpeg's own command-line tool
# and prints throughput ratios (wall clock; above 1 means orvanta-cli is faster; goal: at least 1):
#   - loading a one-hour Ogg Vorbis file against ffmpeg -i in.ogg out.wav;
#   - loading a one-hour AAC (ADTS) file against ffmpeg -i in.aac out.wav.
# The files are 44.1 kHz stereo, made here by sox and ffmpeg. Each side runs BENCH_RUNS times
# (default 1) and its fastest run counts; the CPU time (user + system) of that run is shown too.
# Usage: bench/decoders.sh   (builds Release into build-release first; ORVANTA_CLI=path skips that)
set -euo pipefail
cd "$(dirname "$0")/.."

# A Release build of the command-line engine, unless one is named.
cli=${ORVANTA_CLI:-$PWD/build-release/src/cli/orvanta-cli}
[[ -n "${ORVANTA_CLI:-}" ]] || {
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
    nice -n 5 cmake --build build-release --target orvanta-cli -j 2 >/dev/null
}
runs=${BENCH_RUNS:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

# Speech-like material: a sweep in each channel, so that neither encoder meets silence.
sox -D -n -r 44100 -c 2 -b 16 "$work/hour.wav" synth 3600 sine 200-3000 sine 300-2500 gain -6
ffmpeg -v error -i "$work/hour.wav" -c:a libvorbis -q:a 3 "$work/hour.ogg"
ffmpeg -v error -i "$work/hour.wav" -c:a aac -b:a 96k "$work/hour.aac"

# "WALL CPU" seconds of the fastest of the runs; each starts from an empty data folder and output.
fastest() {
    local best="" line
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/data" "$work/out.wav"
        line=$(ORVANTA_DATA_DIR="$work/data" /usr/bin/time -f "%e %U %S" "$@" 2>&1 >/dev/null |
            tail -n 1)
        best=$(awk -v l="$line" -v b="$best" 'BEGIN {
            split(l, t, " "); split(b, f, " ")
            if (b == "" || t[1] < f[1]) print t[1], t[2] + t[3]; else print b }')
    done
    echo "$best"
}

report() {
    local name=$1 file=$2 ours peer
    ours=$(fastest "$cli" load "$file")
    peer=$(fastest ffmpeg -v error -y -i "$file" "$work/out.wav")
    awk -v n="$name" -v o="$ours" -v p="$peer" 'BEGIN {
        split(o, a, " "); split(p, b, " ")
        printf "%s: load %.2fs (CPU %.2fs), ffmpeg %.2fs (CPU %.2fs), throughput ratio %.2f" \
            " (goal >= 1), CPU ratio %.2f\n", n, a[1], a[2], b[1], b[2], b[1] / a[1], b[2] / a[2] }'
}

report "one-hour Ogg Vorbis (q3, 44.1 kHz stereo)" "$work/hour.ogg"
report "one-hour AAC ADTS (96 kbit/s, 44.1 kHz stereo)" "$work/hour.aac"
