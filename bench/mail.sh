#!/usr/bin/env bash
# Sending a large attachment by SMTP to the tests' mail server (aiosmtpd) on loopback:
# orvanta-cli dispatch against Python's smtplib sending the same message to the same server.
# Prints the elapsed-time ratio (orvanta / smtplib; below 1 is faster), both clients' CPU time
# and peak memory, for a small and a large attachment so that memory can be seen not to grow
# with the attachment's size.
# Usage: bench/mail.sh [MEGABYTES]   (default 100; BUILD_DIR=... to build elsewhere)
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-100}
build=${BUILD_DIR:-build-release}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_CORE_ONLY=ON >/dev/null
nice -n 5 cmake --build "$build" --target orvanta-cli -j 2 >/dev/null
cli=$PWD/$build/src/cli/orvanta-cli

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export ORVANTA_DATA_DIR="$work/data" XDG_CONFIG_HOME="$work/config"

mkdir -p "$work/received" "$work/data/Current"
/usr/bin/python3 tests/dispatch/smtp_server.py --out "$work/received" --discard >"$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")
printf '[Email]\nUseMAPI=0\nMailSMTPHost=127.0.0.1\nMailSMTPPort=%s\nReplyToEmail=typist@example.org\n' \
    "$port" >"$work/data/registry.ini"
printf '[file]\nname=Letter\n' >"$work/data/Current/00000001.dat"
printf 'Typed work\r\n' >"$work/data/Current/00000001.txt"

cat >"$work/smtplib_send.py" <<'PY'
import smtplib, sys
from email.message import EmailMessage
port, path = int(sys.argv[1]), sys.argv[2]
message = EmailMessage()
message["From"], message["To"], message["Subject"] = "typist@example.org", "author@example.org", "Dictation (Letter)"
message.set_content("Typed work\r\n")
with open(path, "rb") as attachment:
    message.add_attachment(attachment.read(), maintype="application", subtype="octet-stream",
                           filename="big.bin")
with smtplib.SMTP("127.0.0.1", port) as client:
    client.send_message(message)
PY

# Elapsed seconds, CPU seconds (user + system) and peak resident kilobytes of one run.
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
        { cat "$work/err"; exit 1; }
    awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time"
}

run() {
    local size=$1
    head -c "$((size * 1024 * 1024))" /dev/urandom >"$work/big.bin"
    read -r ours_s ours_cpu ours_kb < <(measure "$cli" dispatch \
        "$work/data/Current/00000001.dat" --to author@example.org --attach "$work/big.bin")
    read -r py_s py_cpu py_kb < <(measure /usr/bin/python3 "$work/smtplib_send.py" "$port" \
        "$work/big.bin")
    awk -v l="$size MB" -v os="$ours_s" -v oc="$ours_cpu" -v om="$ours_kb" -v ps="$py_s" \
        -v pc="$py_cpu" -v pm="$py_kb" 'BEGIN {
        printf "%-7s orvanta-cli %6.2f s (cpu %5.2f s) %7d KiB   smtplib %6.2f s (cpu %5.2f s) %7d KiB   time ratio %.2f\n",
               l, os, oc, om, ps, pc, pm, (ps > 0 ? os / ps : 0) }'
    rm -f "$work/big.bin"
}

echo "SMTP send of one attachment to aiosmtpd on loopback (time ratio = orvanta-cli / smtplib)"
run 10
run "$megabytes"
ls "$work/received" | wc -l | awk '{ if ($1 != 4) print "warning: the server took " $1 " of 4 messages" }'
