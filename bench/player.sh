#!/usr/bin/env bash
# How quickly playing starts, through PortAudio into a private PulseAudio null sink:
#   - play request (open the WAV file, Start) -> first buffer handed to the device
#     (goal: under 50 ms); the first play of a process also starts PortAudio;
#   - play request -> first audible sample recorded from the sink's monitor (reported; it adds
#     the device's and the server's buffering, and parec's own).
# Usage: bench/player.sh [ROUNDS]   (builds Release into build-release first)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
build=build-release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORVANTA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
nice -n 5 cmake --build "$build" --target orvanta_codecs -j2 >/dev/null
c++ -std=c++20 -O2 -DNDEBUG -Isrc bench/player_start.cpp "$build/liborvanta_codecs.a" \
    "$build/liborvanta_audio.a" "$build/liborvanta_platform.a" "$build/liborvanta_runtime.a" \
    $(pkg-config --libs portaudio-2.0) -lpthread -o "$work/player_start"

# A dictation that is loud from its first sample: 3 s of a 440 Hz tone, 16 kHz mono.
sox -D -n -r 16000 -c 1 -b 16 "$work/tone.wav" synth 3 sine 440 vol 0.5

bash scripts/pulse-null-sink run "$work/pulse" "$work/player_start" "$work/tone.wav" "$rounds"
