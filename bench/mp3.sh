#!/usr/bin/env bash
# Decoding speed and peak memory of our MP3 decoder against mpg123 and ffmpeg, all in one run,
# on a 30-minute 128 kbit/s stereo file that lame makes from generated audio. CPU time is
# user + system. Usage: bench/mp3.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=build-release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVANTA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
if cmake --build "$build" --target help | grep -q '^orvanta-cli:'; then
    nice -n 5 cmake --build "$build" --target orvanta-cli -j2 >/dev/null
    ours=("$build/src/cli/orvanta-cli" convert "$work/in.mp3" "$work/ours.wav")
    ours_name="orvanta-cli convert"
else
    nice -n 5 cmake --build "$build" --target orvanta_codecs -j2 >/dev/null
    c++ -std=c++20 -O3 -DNDEBUG -Isrc bench/mp3_decode.cpp "$build/liborvanta_codecs.a" \
        "$build/liborvanta_audio.a" "$build/liborvanta_platform.a" "$build/liborvanta_runtime.a" \
        -lpthread -o "$work/mp3_decode"
    ours=(sh -c "'$work/mp3_decode' '$work/in.mp3' > /dev/null")
    ours_name="mp3_decode (LMP3Source)"
fi

seconds=$((minutes * 60))
sox -n -r 44100 -c 2 -t wav - synth "$seconds" pinknoise sine 220 gain -10 tremolo 3 60 \
    2>/dev/null | lame --quiet -b 128 - "$work/in.mp3"

# Prints "user+sys peak_kb" of one command.
measure() {
    /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >/dev/null 2>&1
    awk '{ printf "%.2f %d\n", $1 + $2, $3 }' "$work/time"
}

read -r ours_cpu ours_kb < <(measure "${ours[@]}")
read -r mpg_cpu mpg_kb < <(measure sh -c "mpg123 -q --no-gapless -s '$work/in.mp3' > /dev/null")
read -r mpgw_cpu mpgw_kb < <(measure mpg123 -q --no-gapless -w "$work/mpg123.wav" "$work/in.mp3")
read -r ff_cpu ff_kb < <(measure ffmpeg -v quiet -i "$work/in.mp3" -f s16le -y /dev/null)

echo "input: ${minutes} min, 128 kbit/s, 44100 Hz stereo ($(stat -c %s "$work/in.mp3") bytes)"
printf '%-28s %8s s  %8s KB\n' "$ours_name" "$ours_cpu" "$ours_kb" \
    "mpg123 -s" "$mpg_cpu" "$mpg_kb" "mpg123 -w" "$mpgw_cpu" "$mpgw_kb" \
    "ffmpeg -f s16le" "$ff_cpu" "$ff_kb"
awk -v o="$ours_cpu" -v m="$mpg_cpu" -v w="$mpgw_cpu" -v f="$ff_cpu" 'BEGIN {
    printf "CPU ratio ours / mpg123 -s: %.2f\n", o / m
    printf "CPU ratio ours / mpg123 -w: %.2f\n", o / w
    printf "CPU ratio ours / ffmpeg:    %.2f\n", o / f }'
