#!/usr/bin/env python3
"""Counts the URLs a benchmark crawl found and compares them with the ones the site has.

Prints one line, "FOUND MISSING INVENTED", and with --show the first few of each kind on stderr.

Usage:
  bench_urls.py site FORMAT FILE EXPECTED_FILE [FROM TO]   the generated site; FROM TO rewrite
                                                          the expected URLs' origin (a proxy's)
  bench_urls.py tree FORMAT FILE ORIGIN DEPTH              the ten-way tree: ORIGIN/ and every
                                                          ORIGIN/d1/.../dn/ for n <= DEPTH
FORMAT: "tarnwick" for a tarnwick-crawl CSV export (URL first, one row per URL), "wget2" for
wget2's --stats-site=csv file (one line per request; a URL fetched twice counts once, and the
fragment wget2 keeps from a link is dropped, as it is from the request).
"""
import csv
import re
import sys


def read_found(fmt, path):
    found = set()
    with open(path, newline="", encoding="latin-1") as f:
        rows = csv.reader(f)
        header = next(rows, None)
        column = 0 if fmt == "tarnwick" else header.index("URL")
        for row in rows:
            if len(row) > column:
                # wget2 names a URL with the fragment of its link; the request went without it.
                found.add(row[column].partition("#")[0] if fmt == "wget2" else row[column])
    return found


def show(kind, urls):
    for u in sorted(urls)[:5]:
        print(f"  {kind}: {u}", file=sys.stderr)


def main():
    args = sys.argv[1:]
    verbose = "--show" in args
    args = [a for a in args if a != "--show"]
    if len(args) < 4 or args[0] not in ("site", "tree") or args[1] not in ("tarnwick", "wget2"):
        sys.exit(__doc__)
    mode, fmt, path = args[0], args[1], args[2]
    found = read_found(fmt, path)
    if mode == "site":
        expected = set(line.strip() for line in open(args[3]) if line.strip())
        if len(args) == 6:
            old, new = args[4], args[5]
            expected = set(new + u[len(old):] if u.startswith(old) else u for u in expected)
        missing = expected - found
        invented = found - expected
        print(len(found), len(missing), len(invented))
        if verbose:
            show("missing", missing)
            show("invented", invented)
    else:
        origin, depth = args[3], int(args[4])
        pattern = re.compile(re.escape(origin) + r"/(?:[0-9]/){0,%d}\Z" % depth)
        good = sum(1 for u in found if pattern.match(u))
        total = sum(10**d for d in range(depth + 1))
        print(len(found), total - good, len(found) - good)
        if verbose:
            show("invented", [u for u in found if not pattern.match(u)])


if __name__ == "__main__":
    main()
