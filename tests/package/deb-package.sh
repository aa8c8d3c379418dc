#!/usr/bin/env bash
# The .deb CPack makes: its control fields, then installed with dpkg on this machine, where the
# installed orvanta-cli must run from /usr/bin and the desktop must know .dct files, and removed
# again. Needs root, and a machine without an orvanta package of its own.
# Usage: deb-package.sh BUILD_DIR. Exit 77: skipped.
set -euo pipefail
build=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' orvanta 2>/dev/null | grep -q "installed"; then
    echo "SKIP: an orvanta package is already installed here, and is not this test's to replace"
    exit 77
fi
tmp=$(mktemp -d)
installed=0
cleanup() {
    [ "$installed" -eq 0 ] || dpkg --purge orvanta >/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" ||
    { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/orvanta_*.deb)

[ "$(dpkg-deb -f "$deb" Package)" = orvanta ] || fail "the package is not named orvanta"
[ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "the package is not in section sound"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libportaudio2 libavcodec xdg-utils libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
dpkg-deb -c "$deb" | grep -q '/tests_' && fail "the package carries test programs"
# Debian's own checker finds no error and no warning in it, and the programs carry the
# hardening of the distribution's own packages.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
    >"$tmp/lintian.log" 2>&1 || { cat "$tmp/lintian.log"; fail "lintian finds fault with the package"; }
grep 'hardening-no-' "$tmp/lintian.log" && fail "the programs lack the distribution's hardening"

dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; exit 1; }
installed=1
for file in /usr/bin/orvanta /usr/bin/orvanta-cli /usr/share/applications/orvanta.desktop \
    /usr/lib/udev/rules.d/70-orvanta-pedals.rules /usr/share/icons/hicolor/48x48/apps/orvanta.png; do
    [ -e "$file" ] || fail "$file is not installed"
done

sox -n -r 8000 -c 1 -b 16 "$tmp/tone.wav" synth 0.5 sine 440
info=$(cd "$tmp" && ORVANTA_DATA_DIR="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
    /usr/bin/orvanta-cli info tone.wav) || fail "the installed orvanta-cli info failed"
grep -qx 'rate: 8000' <<<"$info" || fail "orvanta-cli info answers: $info"
grep -qx 'frames: 4000' <<<"$info" || fail "orvanta-cli info answers: $info"

# dpkg's trigger has built the system's MIME database with the package's type in it; only the
# system's folders are asked.
touch "$tmp/letter.dct"
type=$(XDG_DATA_HOME="$tmp/none" XDG_DATA_DIRS=/usr/share xdg-mime query filetype "$tmp/letter.dct")
[ "$type" = application/x-orvanta-dictation ] || fail "xdg-mime calls letter.dct $type"

dpkg --purge orvanta >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg --purge failed"; }
installed=0
[ ! -e /usr/bin/orvanta-cli ] || fail "orvanta-cli stays after the package is purged"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo ".deb: all checks passed"
