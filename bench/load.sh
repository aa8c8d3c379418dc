#!/usr/bin/env bash
# Benchmarks the load pipeline against reference tools in one run and prints throughput ratios
# (wall clock, best of BENCH_RUNS runs; above 1 means orvanta-cli is faster):
#   - loading a one-hour 16 kHz mono PCM WAV (a byte copy into the record) against cp
#     (goal: at least 0.8 of cp's throughput);
#   - loading a one-hour MP3 (decoded into the record's WAV) against ffmpeg -i in.mp3 out.wav.
# Usage: bench/load.sh   (builds Release into build-release first; ORVANTA_CLI=path skips that)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [[ -z "${ORVANTA_CLI:-}" ]]; then
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
    nice -n 5 cmake --build build-release --target orvanta-cli -j 2 >/dev/null
    ORVANTA_CLI=$root/build-release/src/cli/orvanta-cli
fi
runs=${BENCH_RUNS:-7}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

sox -D -n -r 16000 -c 1 -b 16 "$work/hour.wav" synth 3600 sine 200-3000 gain -6
ffmpeg -v error -i "$work/hour.wav" -b:a 32k "$work/hour.mp3"

# Best wall-clock seconds of a command; each run starts from an empty data folder and output.
best() {
    local fastest=""
    for ((i = 0; i < runs; i++)); do
        rm -rf "$work/data" "$work/out.wav"
        local start end
        start=$(date +%s.%N)
        ORVANTA_DATA_DIR="$work/data" "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        fastest=$(awk -v a="$start" -v b="$end" -v f="$fastest" \
            'BEGIN { t = b - a; print (f == "" || t < f) ? t : f }')
    done
    echo "$fastest"
}

ratio() { awk -v peer="$1" -v ours="$2" 'BEGIN { printf "%.2f", peer / ours }'; }

wav_load=$(best "$ORVANTA_CLI" load "$work/hour.wav")
wav_cp=$(best cp "$work/hour.wav" "$work/out.wav")
mp3_load=$(best "$ORVANTA_CLI" load "$work/hour.mp3")
mp3_ffmpeg=$(best ffmpeg -v error -y -i "$work/hour.mp3" "$work/out.wav")

size_mb=$(awk -v b="$(stat -c %s "$work/hour.wav")" 'BEGIN { printf "%.0f", b / 1048576 }')
echo "one-hour PCM WAV ($size_mb MB): load ${wav_load}s, cp ${wav_cp}s," \
    "throughput ratio $(ratio "$wav_cp" "$wav_load") (goal >= 0.8)"
echo "one-hour MP3 (32 kbit/s): load ${mp3_load}s, ffmpeg ${mp3_ffmpeg}s," \
    "throughput ratio $(ratio "$mp3_ffmpeg" "$mp3_load")"
