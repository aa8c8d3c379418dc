#!/usr/bin/env bash
# `cmake --install` into a DESTDIR: exactly the files a desktop and a packager expect, each in
# a form its own checker accepts, and the manual pages in step with the programs.
# Usage: install-tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

root=$tmp/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log"
usr=$root/usr

expected=(
    bin/orvanta bin/orvanta-cli
    share/applications/orvanta.desktop
    share/metainfo/org.brannoch.orvanta.metainfo.xml
    share/mime/packages/orvanta.xml
    share/man/man1/orvanta.1.gz share/man/man1/orvanta-cli.1.gz
    share/doc/orvanta/changelog.gz share/doc/orvanta/copyright
    share/icons/hicolor/scalable/apps/orvanta.svg
    lib/udev/rules.d/70-orvanta-pedals.rules
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/orvanta.png")
done
# Nothing else: no test, benchmark or library of the build tree goes along.
(cd "$usr" && find . -type f -printf '%P\n' | sort) >"$tmp/installed"
printf '%s\n' "${expected[@]}" | sort >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/installed" || fail "the installed files differ from the list above"

for program in orvanta orvanta-cli; do
    [ -x "$usr/bin/$program" ] || fail "$program is not executable"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/orvanta.png
    [ -f "$png" ] || continue
    dimensions=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
    [ "$dimensions" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dimensions"
done

desktop=$usr/share/applications/orvanta.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses orvanta.desktop"
grep -qx 'Exec=orvanta %F' "$desktop" || fail "the desktop file does not pass files on with %F"
appstreamcli validate --no-net "$usr/share/metainfo/org.brannoch.orvanta.metainfo.xml" ||
    fail "appstreamcli refuses the metainfo file"
appstreamcli validate-tree --no-net "$usr" || fail "appstreamcli refuses the installed tree"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' \
    "$usr/share/metainfo/org.brannoch.orvanta.metainfo.xml")
[ "$launchable" = orvanta.desktop ] || fail "the metainfo launches '$launchable'"

# The pages are read as man reads them, unpacked.
for page in orvanta orvanta-cli; do
    zcat "$usr/share/man/man1/$page.1.gz" >"$tmp/$page.1" || fail "$page.1.gz is no gzip file"
    warnings=$(groff -man -ww -z "$tmp/$page.1" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
done

# Every command and option orvanta-cli's own help names has its place in its manual page, and
# the page documents no command the program lacks.
cli_page=$tmp/orvanta-cli.1
help=$("$usr/bin/orvanta-cli" --help)
commands=$(sed -n 's/^\(usage:\)\? *orvanta-cli \([a-z-]*\).*/\2/p' <<<"$help" | sort -u)
documented=$(sed -n 's/^\.SS //p' "$cli_page" | sed 's/\\-/-/g' | sort -u)
[ "$commands" = "$documented" ] ||
    fail "orvanta-cli --help and its page differ in commands: $(diff <(echo "$commands") <(echo "$documented") | grep '^[<>]' | tr '\n' ' ')"
for option in $(grep -o -- '--[a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$cli_page" || fail "orvanta-cli.1 lacks $option"
done

# Every option of the window's command line in the README's table is in its page.
window_page=$tmp/orvanta.1
for option in $(sed -n 's/^| `\([-/][a-z]*\)`.*/\1/p' "$source/README.md"); do
    grep -qE -- "^\.BI? $(sed 's/-/\\\\-/g' <<<"$option")( |\$)" "$window_page" ||
        fail "orvanta.1 lacks $option"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install tree: all checks passed"
