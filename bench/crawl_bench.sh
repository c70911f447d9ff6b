#!/usr/bin/env bash
# Crawl benchmark: generates the benchmark site, serves it with nginx on loopback, crawls it with
# tarnwick-crawl at 10 and 40 connections, runs the 20000-URL list scan next to ab (a new
# connection per request, as the crawler makes), checks that every URL of the site was found
# and none invented, and measures what the four sitemap rules cost: crawls with all of them on
# and all of them off, alternating, best of BENCH_ROUNDS (default 3) each.
#
# Usage: bench/crawl_bench.sh [PAGES]      (default 20000; needs the release build of tarnwick-crawl)
# BENCH_SECTIONS picks the parts to run (default "crawl list rules").
set -euo pipefail
cd "$(dirname "$0")/.."

pages=${1:-20000}
port=${BENCH_PORT:-18089}
work=${BENCH_DIR:-/tmp/tarnwick-bench}
crawl=build/release/cli/tarnwick-crawl
sections=" ${BENCH_SECTIONS:-crawl list rules} "
rounds=${BENCH_ROUNDS:-3}
wants() { [[ "$sections" == *" $1 "* ]]; }

scripts/install-deps.sh
if [ ! -x "$crawl" ] || [ -n "${BENCH_REBUILD:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target tarnwick-crawl
fi

site_version=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import gen_site; print(gen_site.SITE_VERSION)')
if [ ! -f "$work/expected-urls.txt" ] || [ "$(wc -l <"$work/list-urls.txt")" -ne "$pages" ] \
  || [ "$(cat "$work/site-version" 2>/dev/null)" != "$site_version" ]; then
  rm -rf "$work"
  echo "Generating $pages pages in $work ..."
  python3 bench/gen_site.py "$work" "$port" "$pages"
fi

nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
trap 'kill $nginx_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -fs "http://127.0.0.1:$port/s0/p0.html" >/dev/null && break; sleep 0.1; done

# Prints the figures of one run from /usr/bin/time -v's report.
report() { # label count timefile
  local label=$1 count=$2 tf=$3
  local wall user sys rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/{print $2}' "$tf")
  user=$(awk -F': ' '/User time/{print $2}' "$tf")
  sys=$(awk -F': ' '/System time/{print $2}' "$tf")
  rss=$(awk -F': ' '/Maximum resident/{print $2}' "$tf")
  python3 - "$label" "$count" "$wall" "$user" "$sys" "$rss" <<'PY'
import sys
label, count, wall, user, sys_, rss = sys.argv[1:]
parts = [float(x) for x in wall.split(":")]
secs = parts[-1] + (parts[-2] * 60 if len(parts) > 1 else 0) + (parts[-3] * 3600 if len(parts) > 2 else 0)
count = int(count)
cpu = float(user) + float(sys_)
print(f"{label}: {count} URLs in {secs:.2f} s = {count / secs:.0f} URLs/s; "
      f"CPU {cpu:.2f} s = {cpu / count * 1e6:.0f} us/URL; peak RSS {int(rss) / 1024:.0f} MiB")
PY
}

# Compares the URLs of a CSV export with the site's expected URLs.
check_urls() { # csv
  python3 - "$1" "$work/expected-urls.txt" <<'PY'
import csv, sys
found = set()
with open(sys.argv[1], newline="", encoding="latin-1") as f:
    rows = csv.reader(f)
    next(rows)
    for row in rows:
        found.add(row[0])
expected = set(l.strip() for l in open(sys.argv[2]) if l.strip())
missing = expected - found
invented = found - expected
print(f"  rows {len(found)}, expected {len(expected)}, missing {len(missing)}, invented {len(invented)}")
for u in sorted(missing)[:5]: print("  missing:", u)
for u in sorted(invented)[:5]: print("  invented:", u)
PY
}

if wants crawl; then
  echo "== Whole-site crawl from the start page"
  for c in 10 40; do
    /usr/bin/time -v -o "$work/time-$c.txt" "$crawl" --quiet --connections "$c" --csv "$work/crawl-$c.csv" \
      "http://127.0.0.1:$port/s0/p0.html"
    rows=$(($(wc -l <"$work/crawl-$c.csv") - 1))
    report "crawl, $c connections" "$rows" "$work/time-$c.txt"
    check_urls "$work/crawl-$c.csv"
  done
fi

if wants list; then
  echo "== List scan of $pages pages against ab, 40 connections"
  /usr/bin/time -v -o "$work/time-list.txt" "$crawl" --quiet --connections 40 --list "$work/list-urls.txt" \
    --csv "$work/list.csv"
  report "tarnwick-crawl --list" "$pages" "$work/time-list.txt"
  ab -q -c 40 -n "$pages" "http://127.0.0.1:$port/s0/p0.html" 2>&1 | grep -E "Requests per second|Failed requests"
fi

if wants rules; then
  echo "== Sitemap rules: all four on against all off, 40 connections, alternating, best of $rounds"
  # The same crawl and outputs either way; the site's robots.txt disallows none of its URLs. The
  # order turns every round, so that a machine getting busier or quieter favours neither.
  for round in $(seq "$rounds"); do
    order="off on"
    if ((round % 2 == 0)); then order="on off"; fi
    for mode in $order; do
      rule_args=()
      if [ "$mode" = on ]; then rule_args=(--robots --skip-noindex --skip-noncanonical --lastmod server); fi
      /usr/bin/time -v -o "$work/time-rules-$mode-$round.txt" "$crawl" --quiet --connections 40 "${rule_args[@]}" \
        --csv "$work/rules-$mode.csv" --xml "$work/rules-$mode.xml" "http://127.0.0.1:$port/s0/p0.html"
      rows=$(($(wc -l <"$work/rules-$mode.csv") - 1))
      report "rules $mode, round $round" "$rows" "$work/time-rules-$mode-$round.txt"
    done
  done
  check_urls "$work/rules-on.csv"
  python3 - "$work" "$rounds" <<'PY'
import sys
work, rounds = sys.argv[1], int(sys.argv[2])
def figures(mode, round_):
    wall = cpu = 0.0
    for line in open(f"{work}/time-rules-{mode}-{round_}.txt"):
        key, _, value = line.strip().partition(": ")
        if key.startswith("Elapsed (wall clock)"):
            parts = [float(x) for x in value.split(":")]
            wall = parts[-1] + (parts[-2] * 60 if len(parts) > 1 else 0) + (parts[-3] * 3600 if len(parts) > 2 else 0)
        elif key in ("User time (seconds)", "System time (seconds)"):
            cpu += float(value)
    return wall, cpu
runs = {mode: [figures(mode, r) for r in range(1, rounds + 1)] for mode in ("off", "on")}
for mode in ("off", "on"):
    walls = [w for w, _ in runs[mode]]
    cpus = [c for _, c in runs[mode]]
    print(f"  rules {mode}: wall best {min(walls):.2f} s (spread {max(walls) - min(walls):.2f} s: "
          f"{', '.join(f'{w:.2f}' for w in walls)}), CPU best {min(cpus):.2f} s")
entries = {mode: open(f"{work}/rules-{mode}.xml", encoding="latin-1").read().count("<url>") for mode in ("off", "on")}
print(f"  sitemap entries: off {entries['off']}, on {entries['on']}")
off = min(w for w, _ in runs["off"])
on = min(w for w, _ in runs["on"])
cost = (on / off - 1) * 100
print(f"  all four rules cost {cost:+.1f}% wall time (best against best); goal at most +5%: "
      + ("met" if cost <= 5 else "NOT met"))
PY
fi
