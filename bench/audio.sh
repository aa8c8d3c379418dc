#!/usr/bin/env bash
# Benchmarks the audio engine against reference tools in one run and prints CPU-time ratios
# (user + system; below 1 means orvanta-cli is faster):
#   - render of a 10-minute 16 kHz speech file at 50 % and 200 % against soundstretch -tempo
#     and sox tempo (goal: at most 0.2 of soundstretch's time);
#   - 44100 -> 8000 Hz conversion against sox rate (goal: not slower than sox);
#   - peak memory (maximum resident set) of rendering a one-hour file (goal: under 20 MB).
# Usage: bench/audio.sh   (builds Release into build-release first). Each figure is the least
# CPU time per run of BENCH_BATCHES batches (default 5) of BENCH_RUNS runs (default 4): the time
# is printed in hundredths of a second and a render of ours takes well under 100 ms.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
nice -n 5 cmake --build build-release --target orvanta-cli -j 2 >/dev/null
cli=$root/build-release/src/cli/orvanta-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVANTA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

# Speech: a few sentences spoken by espeak-ng, at 16 kHz mono, looped to the lengths needed.
espeak-ng -w "$work/spoken.wav" "Dear Sir, thank you for your letter of the fourteenth. \
We have reviewed the contract and enclose our comments on clauses four to nine. \
Please note that the delivery date has moved to the end of next month, and that the \
invoice should be sent to our office in the city centre. Kind regards." 
sox -D "$work/spoken.wav" -r 16000 -c 1 -b 16 "$work/once.wav"
seconds=$(soxi -D "$work/once.wav")
loops() { awk -v want="$1" -v one="$seconds" 'BEGIN { print int(want / one) + 1 }'; }
sox -D "$work/once.wav" "$work/ten.wav" repeat "$(loops 600)" trim 0 600
sox -D "$work/once.wav" "$work/hour.wav" repeat "$(loops 3600)" trim 0 3600
sox -D "$work/ten.wav" -r 44100 "$work/ten44.wav"

# CPU seconds (user + system) per run and peak memory in kB of a command run $2 times in a row
# (the clock ticks in hundredths, so short runs are repeated to be measured).
measure() {
    local runs=$1
    shift
    /usr/bin/time -f "%U %S %M" -o "$work/time.txt" \
        bash -c 'for ((i = 0; i < $0; i++)); do "$@" >/dev/null 2>&1; done' "$runs" "$@"
    awk -v runs="$runs" '{ printf "%.3f %d\n", ($1 + $2) / runs, $3 }' "$work/time.txt"
}
runs=${BENCH_RUNS:-4}
batches=${BENCH_BATCHES:-5}
# The least CPU time per run over a few batches: other work on the machine only ever adds time.
cpu() {
    for ((b = 0; b < batches; b++)); do
        measure "$runs" "$@" | cut -d' ' -f1
    done | sort -n | head -1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

report() {  # name, our seconds, peer name, peer seconds
    printf '%-34s orvanta %7.3f s  %-14s %7.3f s  ratio %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")"
}

out=$work/out.wav
for case in "50 -50 0.5" "200 +100 2.0"; do
    read -r percent tempo factor <<<"$case"
    ours=$(cpu "$cli" render "$work/ten.wav" "$out" --speed "$percent")
    stretch=$(cpu soundstretch "$work/ten.wav" "$out" -tempo="$tempo")
    soxtempo=$(cpu sox -D "$work/ten.wav" "$out" tempo "$factor")
    report "render 10 min at $percent %" "$ours" "soundstretch" "$stretch"
    report "render 10 min at $percent %" "$ours" "sox tempo" "$soxtempo"
done

ours=$(cpu "$cli" convert "$work/ten44.wav" "$out" --rate 8000)
soxrate=$(cpu sox -D "$work/ten44.wav" -r 8000 "$out")
report "convert 10 min 44100 -> 8000 Hz" "$ours" "sox rate" "$soxrate"

read -r seconds memory < <(measure 1 "$cli" render "$work/hour.wav" "$out" --speed 50)
printf '%-34s orvanta %7.3f s  peak memory %d kB (%.1f MB)\n' "render 1 hour at 50 %" \
    "$seconds" "$memory" "$(awk -v k="$memory" 'BEGIN { print k / 1024 }')"
