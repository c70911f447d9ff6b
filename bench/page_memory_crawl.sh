#!/usr/bin/env bash
# Crawl memory on tag-dense pages: a start page links to PAGES pages of MIB MiB each, made of
# `<a href="/pN.html">x</a><b>` repeated (PATTERN links) or of `<b>` repeated (PATTERN bare,
# the most objects a page can hold); python's web server serves them on loopback and
# tarnwick-crawl crawls them at CONNECTIONS connections under /usr/bin/time -v, which gives the
# peak resident size of the whole crawl.
#
# Usage: bench/page_memory_crawl.sh [PAGES] [MIB] [CONNECTIONS] [PATTERN]     (default 6 17 10 links)
# CRAWL names the tarnwick-crawl binary (default build/dev/cli/tarnwick-crawl).
set -euo pipefail
cd "$(dirname "$0")/.."

pages=${1:-6}
mib=${2:-17}
connections=${3:-10}
pattern=${4:-links}
port=${BENCH_PORT:-18091}
work=${BENCH_DIR:-/tmp/tarnwick-page-memory}
crawl=${CRAWL:-build/dev/cli/tarnwick-crawl}

if [ ! -x "$crawl" ]; then
  echo "no $crawl; build it first (cmake --build --preset dev --target tarnwick-crawl)" >&2
  exit 2
fi

rm -rf "$work/site"
mkdir -p "$work/site"
python3 - "$work/site" "$pages" "$mib" "$pattern" <<'PY'
import os, sys
site, pages, mib, pattern = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
with open(os.path.join(site, "index.html"), "w") as f:
    f.write("<html><title>Tag-dense pages</title>")
    f.writelines(f'<a href="/p{n}.html">page {n}</a>\n' for n in range(1, pages + 1))
for n in range(1, pages + 1):
    path = os.path.join(site, f"p{n}.html")
    unit = (f'<a href="/p{n}.html">x</a><b>' if pattern == "links" else "<b>").encode()
    count = (mib << 20) // len(unit)
    with open(path, "wb") as f:
        f.write(unit * count)
PY

python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -fs "http://127.0.0.1:$port/index.html" >/dev/null && break; sleep 0.1; done

/usr/bin/time -v -o "$work/time.txt" "$crawl" --quiet --connections "$connections" --csv "$work/crawl.csv" \
  "http://127.0.0.1:$port/index.html"
rows=$(($(wc -l <"$work/crawl.csv") - 1))
wall=$(awk -F': ' '/Elapsed \(wall clock\)/{print $2}' "$work/time.txt")
rss=$(awk -F': ' '/Maximum resident/{print $2}' "$work/time.txt")
echo "$pages $pattern pages of $mib MiB at $connections connections: $rows rows in $wall; peak RSS $((rss / 1024)) MiB"
