#!/usr/bin/env bash
# Builds the two programs, installs them into a temporary prefix and checks what a desktop and a
# package need there: the desktop entry and the AppStream metadata validate, the report file type,
# the icons, the man pages and the user guide are in place, and both programs start.
# Usage: scripts/check-install.sh [PRESET]   (default dev)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-dev}
id=org.tarnwick.Tarnwick
mime_type=application/x-tarnwick-report

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target tarnwick tarnwick-crawl
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "build/$preset" --prefix "$prefix" >/dev/null
share=$prefix/share

failures=0
fail() { echo "check-install: $*" >&2; failures=$((failures + 1)); }
need_file() { [ -f "$1" ] || fail "missing ${1#"$prefix"/}"; }

for program in tarnwick tarnwick-crawl; do
  [ -x "$prefix/bin/$program" ] || fail "missing bin/$program"
done

# Desktop entry: valid, names the icon and the report type that are installed.
desktop=$share/applications/$id.desktop
need_file "$desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx "MimeType=$mime_type;" "$desktop" || fail "the desktop entry does not name $mime_type"

# AppStream metadata: valid as installed, and with a screenshot address filled in as a build
# with TARNWICK_SCREENSHOT_URL set would have it.
metainfo=$share/metainfo/$id.metainfo.xml
need_file "$metainfo"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $id.metainfo.xml"
with_screenshot=$prefix/with-screenshot.metainfo.xml
sed 's|^  <content_rating|  <screenshots>\n    <screenshot type="default">\n      <image>https://www.example.org/screenshot.png</image>\n    </screenshot>\n  </screenshots>\n  <content_rating|' \
  "$metainfo" >"$with_screenshot"
grep -q "<screenshots>" "$with_screenshot" || fail "no place for a screenshot in $id.metainfo.xml"
appstreamcli validate --no-net "$with_screenshot" || fail "appstreamcli rejects the metadata with a screenshot"

# Report file type: *.sitemap files become the report type once the database is built.
need_file "$share/mime/packages/$id.xml"
xmllint --noout "$share/mime/packages/$id.xml" || fail "$id.xml is not well-formed"
update-mime-database "$share/mime" >/dev/null 2>&1 || fail "update-mime-database rejects $id.xml"
grep -q "^50:$mime_type:\*\.sitemap$" "$share/mime/globs2" || fail "*.sitemap is not $mime_type"

# Icons: the drawing and its renderings at their sizes, for the program and its report files.
for kind in apps:$id mimetypes:application-x-tarnwick-report; do
  folder=${kind%%:*}
  name=${kind#*:}
  need_file "$share/icons/hicolor/scalable/$folder/$name.svg"
  for size in 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/$folder/$name.png
    need_file "$png"
    [ -f "$png" ] && [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$name.png is not ${size}x${size}"
  done
done

# Man pages: they format without warnings, and the crawl command's page describes every option
# its --help lists.
for page in tarnwick tarnwick-crawl; do
  man_page=$share/man/man1/$page.1
  need_file "$man_page"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man page $page.1: $warnings"
done
for option in $("$prefix/bin/tarnwick-crawl" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$(printf '%s' "$option" | sed 's/-/\\\\-/g')" "$share/man/man1/tarnwick-crawl.1" \
    || fail "tarnwick-crawl.1 does not describe $option"
done

# The user guide and its screenshot, where the program looks for them.
guide=$share/doc/tarnwick/user-guide.html
need_file "$guide"
need_file "$share/doc/tarnwick/screenshot.png"
grep -q 'src="screenshot.png"' "$guide" || fail "the user guide does not show screenshot.png"

# Both programs start from the prefix.
"$prefix/bin/tarnwick-crawl" --version | grep -qx "tarnwick-crawl [0-9.]*" || fail "tarnwick-crawl --version"
"$prefix/bin/tarnwick" --version | grep -qx "tarnwick [0-9.]*" || fail "tarnwick --version"

if ((failures)); then
  echo "check-install: $failures check(s) failed" >&2
  exit 1
fi
echo "check-install: the installed tree passed every check"
