#!/usr/bin/env bash
# Crawl benchmark, on one nginx on loopback:
#   crawl    the generated site (bench/gen_site.py) at 10 and 40 connections, Tarnwick and wget2
#            side by side: pages/s, CPU per URL, peak memory, URLs found against the site's own list;
#            at 40 connections also the floor under the crawl: its transport alone fetching the
#            site's URLs (bench_transport_floor), and the transport with the tokenizer
#   far      a site of the same kind 20 ms away (bench/delay_proxy.py holds each byte 10 ms each
#            way), 40 connections, over HTTP and HTTPS (a self-signed certificate): Tarnwick with
#            connection reuse, Tarnwick --no-reuse and wget2. 2000 pages (BENCH_FAR_PAGES): at a
#            round trip per request the 20000-page site takes about 13 minutes a round.
#   million  a ten-way tree of 1,111,111 URLs served from two files (ETags off: wget2 skips pages
#            that share one): Tarnwick and wget2, wall time, CPU, peak memory; minutes a crawl
#   gui      the desktop window's crawl at 40 connections (bench_gui_stall: worst event-loop stall)
#            next to the headless crawl of the same site
#   list     the list scan of every page against ab -k
#   rules    the four sitemap rules all on against all off
# then prints one markdown table of every figure and of the goals (also in $BENCH_DIR/table.md).
# BENCH_ROUNDS (default 3) repeats each section, turning the order of the tools every round; the
# table gives the median and the lowest and highest of each figure.
#
# Usage: bench/crawl_bench.sh [PAGES [TREE_DEPTH]]   (default 20000 pages and depth 6 = 1,111,111
# URLs; needs the release build of tarnwick-crawl and bench_gui_stall, built when missing)
# BENCH_SECTIONS picks the parts to run (default "crawl far gui list rules"; the million-URL
# crawl takes minutes a tool and round, so it runs only when named:
# BENCH_SECTIONS="crawl far million gui" runs every part the goals need).
# BENCH_PORT (default 18089) is the first of seven loopback ports in a row; BENCH_DELAY_MS (default
# 10) the delay each way; BENCH_FAR_PAGES (default 2000) the size of the far site, the same site
# when it equals PAGES; BENCH_NGINX_WORKERS (default 1) nginx's worker processes.
set -euo pipefail
cd "$(dirname "$0")/.."

pages=${1:-20000}
tree_depth=${2:-6}
port=${BENCH_PORT:-18089}
work=${BENCH_DIR:-/tmp/tarnwick-bench}
crawl=build/release/cli/tarnwick-crawl
gui=build/release/bench/bench_gui_stall
floor=build/release/bench/bench_transport_floor
sections=" ${BENCH_SECTIONS:-crawl far gui list rules} "
rounds=${BENCH_ROUNDS:-3}
delay_ms=${BENCH_DELAY_MS:-10}
far_pages=${BENCH_FAR_PAGES:-2000}
nginx_workers=${BENCH_NGINX_WORKERS:-1}
wants() { [[ "$sections" == *" $1 "* ]]; }

# The site as generated, then two copies of it behind the delaying proxies (nginx rewrites the
# site's absolute links to the proxy's origin), the tree, and nginx's connection counter.
far_http_backend=$((port + 1)) far_https_backend=$((port + 2))
far_http=$((port + 3)) far_https=$((port + 4))
tree_port=$((port + 5)) status_port=$((port + 6))
site="http://127.0.0.1:$port"

scripts/install-deps.sh
if (wants crawl || wants far || wants million) && ! command -v wget2 >/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends wget2
fi
if [ ! -x "$crawl" ] || [ ! -x "$gui" ] || [ ! -x "$floor" ] || [ -n "${BENCH_REBUILD:-}" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  cmake --preset release "${launcher[@]}" >/dev/null
  cmake --build --preset release --target tarnwick-crawl bench_gui_stall bench_transport_floor
fi

for p in $(seq "$port" "$status_port"); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
    echo "Port $p on 127.0.0.1 is taken; pick seven free ones in a row with BENCH_PORT." >&2
    exit 1
  fi
done

site_version=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import gen_site; print(gen_site.SITE_VERSION)')
if [ ! -f "$work/expected-urls.txt" ] || [ "$(wc -l <"$work/list-urls.txt")" -ne "$pages" ] \
  || [ "$(cat "$work/site-version" 2>/dev/null)" != "$site_version" ] \
  || ! grep -q "^$site/" "$work/list-urls.txt"; then
  rm -rf "$work"
  echo "Generating $pages pages in $work ..."
  python3 bench/gen_site.py "$work" "$port" "$pages"
fi

# The far site: the generated site itself, or a smaller one of the same kind beside it. Both name
# the first port in their absolute links; the far servers rewrite them to the proxies' origins.
far_work=$work
if [ "$far_pages" -ne "$pages" ]; then
  far_work=$work/far-site
  if [ ! -f "$far_work/expected-urls.txt" ] || [ "$(wc -l <"$far_work/list-urls.txt")" -ne "$far_pages" ]; then
    rm -rf "$far_work"
    echo "Generating $far_pages pages in $far_work ..."
    python3 bench/gen_site.py "$far_work" "$port" "$far_pages"
  fi
fi

if [ ! -f "$work/tls/cert.pem" ]; then
  mkdir -p "$work/tls"
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=127.0.0.1" \
    -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" 2>/dev/null
fi

# The tree: every folder above the last level is one page linking to its ten children, every
# folder of the last level one page without links.
mkdir -p "$work/tree"
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Folder</title></head><body>'
  for i in $(seq 0 9); do echo "<a href=\"./$i/\">$i</a>"; done
  echo '</body></html>'
} >"$work/tree/node.html"
echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Leaf</title></head><body>leaf</body></html>' \
  >"$work/tree/leaf.html"
tree_urls=$(python3 -c "print(sum(10**d for d in range($tree_depth + 1)))")
tree_case="tree of $tree_urls URLs, 40 conns"

site_locations() { # origin of the redirects' Location ('' for a relative one), site folder
  cat <<EOF
        root $2/site;
        location ~ ^/r/(s\d+/p\d+)\$ {
            return 301 $1/\$1.html;
        }
EOF
}
cat >"$work/bench-nginx.conf" <<EOF
worker_processes $nginx_workers;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log warn;
events { worker_connections 8192; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    keepalive_timeout 60s;
    keepalive_requests 100000;
    client_body_temp_path $work/tmp;
    proxy_temp_path $work/tmp;
    fastcgi_temp_path $work/tmp;
    uwsgi_temp_path $work/tmp;
    scgi_temp_path $work/tmp;
    server {
        listen 127.0.0.1:$port backlog=4096;
$(site_locations "$site" "$work")
    }
    server {
        listen 127.0.0.1:$far_http_backend backlog=4096;
        absolute_redirect off;
        sub_filter '$site' 'http://127.0.0.1:$far_http';
        sub_filter_once off;
$(site_locations "" "$far_work")
    }
    server {
        listen 127.0.0.1:$far_https_backend ssl backlog=4096;
        ssl_certificate $work/tls/cert.pem;
        ssl_certificate_key $work/tls/key.pem;
        ssl_session_cache shared:bench:10m;
        absolute_redirect off;
        sub_filter '$site' 'https://127.0.0.1:$far_https';
        sub_filter_once off;
$(site_locations "" "$far_work")
    }
    server {
        listen 127.0.0.1:$tree_port backlog=4096;
        root $work/tree;
        default_type text/html;
        etag off;
        location ~ "^/([0-9]/){$tree_depth}\$" { try_files /leaf.html =404; }
        location ~ "^/([0-9]/){0,$((tree_depth - 1))}\$" { try_files /node.html =404; }
        location / { return 404; }
    }
    server {
        listen 127.0.0.1:$status_port;
        location / { stub_status; }
    }
}
EOF
mkdir -p "$work/tmp"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
# The server side (nginx and the delaying proxies) runs in sessions of its own, as a server on
# another machine would. With the kernel's automatic scheduling groups, a server in the crawler's
# session shares its group and competes with each of its threads: that taxed wget2's forty threads
# far more than our two (wget2's loopback crawl took 4.4 s of CPU there, 3.6 s with nginx apart).
setsid nginx -c "$work/bench-nginx.conf" -p "$work" &
pids+=($!)
for _ in $(seq 50); do curl -fs "$site/s0/p0.html" >/dev/null && break; sleep 0.1; done
if wants far; then
  setsid python3 bench/delay_proxy.py "$far_http" "$far_http_backend" "$delay_ms" >/dev/null &
  pids+=($!)
  setsid python3 bench/delay_proxy.py "$far_https" "$far_https_backend" "$delay_ms" >/dev/null &
  pids+=($!)
  for _ in $(seq 50); do curl -fsk "https://127.0.0.1:$far_https/s0/p0.html" >/dev/null && break; sleep 0.1; done
fi

results="$work/results.tsv"
: >"$results"

# nginx's counts so far: connections accepted, requests served.
counters() { curl -fs "http://127.0.0.1:$status_port/" | awk 'NR == 3 { print $1, $3 }'; }

# Runs one crawl under /usr/bin/time -v, noting how many connections nginx accepted and how many
# requests it served meanwhile.
timed() { # name command...
  local name=$1 before after status=0
  shift
  before=$(counters)
  /usr/bin/time -v -o "$work/time-$name.txt" "$@" || status=$?
  after=$(counters)
  echo "${before% *} ${after% *}" >"$work/conns-$name.txt"
  echo "${before#* } ${after#* }" >"$work/requests-$name.txt"
  # wget2 ends with 8 when a reply was an error, which the site has on purpose.
  if [ "$status" -ne 0 ] && [ "$status" -ne 8 ]; then echo "  $name: exit status $status" >&2; fi
}

# Notes a run for the table and prints its line: section, case, tool, round, name,
# "found missing invented", the worst stall and the crawl's own time if not the process's.
record() {
  # shellcheck disable=SC2086 # the counts are three fields
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" $6 "${7:--}" "${8:--}" >>"$results"
  python3 bench/bench_table.py <(tail -n 1 "$results") "$work" | sed -n '5s/^/  /p'
}

tarnwick() { # name connections start-url [options...]
  local name=$1 c=$2 url=$3
  shift 3
  timed "$name" "$crawl" --quiet --connections "$c" "$@" --csv "$work/$name.csv" "$url"
}

wget2_spider() { # name threads start-url [options...]
  local name=$1 c=$2 url=$3
  shift 3
  # In the work folder, so that nothing it might write lands in the checkout; no wget2rc applies.
  (cd "$work" && timed "$name" wget2 --no-config --spider -r -l inf --max-threads="$c" --no-robots -q \
    --stats-site="csv:$work/$name.csv" "$@" "$url")
}

# The tools in this round's order: each goes first in turn.
turn() { # round tools...
  local r=$1
  shift
  local tools=("$@") n=$#
  for i in $(seq 0 $((n - 1))); do echo "${tools[$(((i + r - 1) % n))]}"; done
}

if wants crawl; then
  echo "== Whole-site crawl over loopback: Tarnwick and wget2"
  for round in $(seq "$rounds"); do
    for c in 10 40; do
      for tool in $(turn "$round" tarnwick wget2); do
        name="loopback-$tool-$c-$round"
        if [ "$tool" = tarnwick ]; then
          tarnwick "$name" "$c" "$site/s0/p0.html"
          label=Tarnwick
        else
          wget2_spider "$name" "$c" "$site/s0/p0.html"
          label=wget2
        fi
        record loopback "loopback, $c conns" "$label" "$round" "$name" \
          "$(python3 bench/bench_urls.py --show site "$tool" "$work/$name.csv" "$work/expected-urls.txt")"
      done
    done
    # What no crawl on this transport can spend less than: the same URLs fetched and nothing done
    # with the replies, then with every page tokenized as the crawl tokenizes it.
    for tool in $(turn "$round" transport tokenizer); do
      name="floor-$tool-$round"
      if [ "$tool" = transport ]; then
        timed "$name" "$floor" --connections 40 "$work/expected-urls.txt" >"$work/$name.out"
        label="transport only"
      else
        timed "$name" "$floor" --connections 40 --parse "$work/expected-urls.txt" >"$work/$name.out"
        label="transport + tokenizer"
      fi
      sed 's/^/  /' "$work/$name.out"
      record loopback "loopback, 40 conns" "$label" "$round" "$name" \
        "$(sed -nE 's/^([0-9]+) URLs .*/\1/p' "$work/$name.out") - -"
    done
  done
fi

if wants far; then
  echo "== $far_pages pages $delay_ms ms away each way, 40 connections: Tarnwick with and without reuse, wget2"
  for round in $(seq "$rounds"); do
    for scheme in http https; do
      far_port=$far_http
      if [ $scheme = https ]; then far_port=$far_https; fi
      origin="$scheme://127.0.0.1:$far_port"
      for tool in $(turn "$round" tarnwick tarnwick-no-reuse wget2); do
        name="far-$scheme-$tool-$round"
        case $tool in
        tarnwick) tarnwick "$name" 40 "$origin/s0/p0.html" && label=Tarnwick format=tarnwick ;;
        tarnwick-no-reuse)
          tarnwick "$name" 40 "$origin/s0/p0.html" --no-reuse && label="Tarnwick --no-reuse" format=tarnwick
          ;;
        wget2) wget2_spider "$name" 40 "$origin/s0/p0.html" --no-check-certificate && label=wget2 format=wget2 ;;
        esac
        record far "$far_pages pages $((2 * delay_ms)) ms away, 40 conns, ${scheme^^}" "$label" "$round" "$name" \
          "$(python3 bench/bench_urls.py --show site "$format" "$work/$name.csv" "$far_work/expected-urls.txt" \
            "$site" "$origin")"
      done
    done
  done
  # The proxies share the machine with the crawlers: what they cost shows whether they held them up.
  echo "  CPU time of the two delaying proxies so far: $(ps -o times= -p "${pids[1]}") s, $(ps -o times= -p "${pids[2]}") s"
fi

if wants million; then
  echo "== The $tree_case: Tarnwick and wget2"
  for round in $(seq "$rounds"); do
    for tool in $(turn "$round" tarnwick wget2); do
      name="tree-$tool-$round"
      if [ "$tool" = tarnwick ]; then
        tarnwick "$name" 40 "http://127.0.0.1:$tree_port/"
        label=Tarnwick
      else
        wget2_spider "$name" 40 "http://127.0.0.1:$tree_port/"
        label=wget2
      fi
      record tree "$tree_case" "$label" "$round" "$name" \
        "$(python3 bench/bench_urls.py --show tree "$tool" "$work/$name.csv" "http://127.0.0.1:$tree_port" \
          "$tree_depth")"
    done
  done
fi

if wants gui; then
  echo "== The window's crawl at 40 connections next to the headless one"
  for round in $(seq "$rounds"); do
    for tool in $(turn "$round" headless window); do
      name="gui-$tool-$round"
      if [ "$tool" = headless ]; then
        tarnwick "$name" 40 "$site/s0/p0.html"
        record gui "headless, 40 conns" Tarnwick "$round" "$name" \
          "$(python3 bench/bench_urls.py --show site tarnwick "$work/$name.csv" "$work/expected-urls.txt")"
      else
        QT_QPA_PLATFORM=offscreen timed "$name" "$gui" --connections 40 "$site/s0/p0.html" >"$work/$name.out"
        sed 's/^/  /' "$work/$name.out"
        # The grid's rows are counted, not compared URL by URL: the headless crawl beside it is.
        # The window's time is the crawl's, from the start to the finish message, without the
        # program's start-up.
        read -r urls seconds stall < <(sed -nE 's/^GUI: ([0-9]+) URLs in ([0-9.]+) s.*stall ([0-9]+) ms.*/\1 \2 \3/p' \
          "$work/$name.out")
        record gui "window, 40 conns" "Tarnwick window" "$round" "$name" "$urls - -" "$stall" "$seconds"
      fi
    done
  done
fi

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

if wants list; then
  echo "== List scan of $pages pages against ab -k, 40 connections"
  /usr/bin/time -v -o "$work/time-list.txt" "$crawl" --quiet --connections 40 --list "$work/list-urls.txt" \
    --csv "$work/list.csv"
  report "tarnwick-crawl --list" "$pages" "$work/time-list.txt"
  ab -k -q -c 40 -n "$pages" "http://127.0.0.1:$port/s0/p0.html" 2>&1 | grep -E "Requests per second|Failed requests"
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

echo
echo "== Figures"
python3 bench/bench_table.py "$results" "$work" | tee "$work/table.md"
