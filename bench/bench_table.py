#!/usr/bin/env python3
"""Turns the runs recorded by crawl_bench.sh into one markdown table of figures and one of goals.

Each line of RESULTS is "section case tool round name found missing invented stall_ms seconds",
tab separated ("-" where a figure does not apply; seconds, the crawl's own time, stands for the
process's wall time when given); WORK/time-<name>.txt is /usr/bin/time -v's report of the run and
WORK/conns-<name>.txt and WORK/requests-<name>.txt the counts of connections nginx had accepted
and of requests it had served, before and after it. With
several rounds a figure is the median and, in brackets, the lowest and highest; a ratio is taken
within each round (both sides ran in the same minute) and summed up the same way.

Usage: bench_table.py RESULTS WORK
"""
import statistics
import sys
from collections import defaultdict


def parse_time(path):
    wall = cpu = 0.0
    rss_kb = 0
    for line in open(path):
        key, _, value = line.strip().partition(": ")
        if key.startswith("Elapsed (wall clock)"):
            parts = [float(x) for x in value.split(":")]
            wall = sum(p * 60**i for i, p in enumerate(reversed(parts)))
        elif key in ("User time (seconds)", "System time (seconds)"):
            cpu += float(value)
        elif key.startswith("Maximum resident set size"):
            rss_kb = int(value)
    return wall, cpu, rss_kb


def parse_counter(path):
    try:
        before, after = (int(x) for x in open(path).read().split())
        return after - before - 1  # the status request that read "after" counts itself
    except (OSError, ValueError):
        return None


def load(results, work):
    runs = {}
    for line in open(results):
        fields = line.rstrip("\n").split("\t")
        if len(fields) < 9:
            continue
        section, case, tool, round_, name, found, missing, invented, stall = fields[:9]
        wall, cpu, rss_kb = parse_time(f"{work}/time-{name}.txt")
        if len(fields) > 9 and fields[9] not in ("", "-"):
            wall = float(fields[9])
        found = int(found)
        runs[(section, case, tool, int(round_))] = {
            "wall": wall,
            "rate": found / wall if wall > 0 else 0.0,
            "cpu_us": cpu / found * 1e6 if found else 0.0,
            "cpu": cpu,
            "rss_mb": rss_kb / 1024,
            "found": found,
            "missing": int(missing) if missing != "-" else None,
            "invented": int(invented) if invented != "-" else None,
            "conns": parse_counter(f"{work}/conns-{name}.txt"),
            "requests": parse_counter(f"{work}/requests-{name}.txt"),
            "stall": int(stall) if stall not in ("", "-") else None,
        }
    return runs


def spread(values, fmt):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    mid = statistics.median(values)
    if len(values) == 1 or min(values) == max(values):
        return fmt.format(mid)
    return f"{fmt.format(mid)} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def main():
    results, work = sys.argv[1], sys.argv[2]
    runs = load(results, work)
    if not runs:
        print("(no crawls recorded)")
        return
    groups = defaultdict(list)
    order = []
    for (section, case, tool, round_), run in runs.items():
        if (section, case, tool) not in groups:
            order.append((section, case, tool))
        groups[(section, case, tool)].append(run)
    rounds = max(r for (_, _, _, r) in runs)

    print(f"Figures: median (lowest–highest) over {rounds} round(s); the window's wall time is its crawl's, "
          "from start to finish message\n")
    print("| Case | Tool | Wall s | Pages/s | CPU s | CPU µs/URL | Peak MB | URLs found | missing / not on site "
          "| Requests | TCP conns | Stall ms |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for key in order:
        section, case, tool = key
        g = groups[key]
        print(f"| {case} | {tool} | {spread([r['wall'] for r in g], '{:.2f}')} "
              f"| {spread([r['rate'] for r in g], '{:.0f}')} | {spread([r['cpu'] for r in g], '{:.2f}')} "
              f"| {spread([r['cpu_us'] for r in g], '{:.0f}')} | {spread([r['rss_mb'] for r in g], '{:.0f}')} "
              f"| {spread([r['found'] for r in g], '{:.0f}')} "
              f"| {spread([r['missing'] for r in g], '{:.0f}')} / {spread([r['invented'] for r in g], '{:.0f}')} "
              f"| {spread([r['requests'] for r in g], '{:.0f}')} "
              f"| {spread([r['conns'] for r in g], '{:.0f}')} | {spread([r['stall'] for r in g], '{:.0f}')} |")

    def paired(a, b, figure):
        """Per-round ratios a/b of one figure, for the rounds that have both runs."""
        out = []
        for r in range(1, rounds + 1):
            x, y = runs.get(a + (r,)), runs.get(b + (r,))
            if x and y and y[figure]:
                out.append(x[figure] / y[figure])
        return out

    goals = []

    def goal(text, values, target, met):
        if values:
            goals.append((text, spread(values, "{:.2f}"), target, "met" if met(statistics.median(values)) else "NOT met"))

    lo_t, lo_w = ("loopback", "loopback, 40 conns", "Tarnwick"), ("loopback", "loopback, 40 conns", "wget2")
    goal("Loopback, 40 conns: pages/s, Tarnwick / wget2", paired(lo_t, lo_w, "rate"), "≥ 1.0x", lambda m: m >= 1.0)
    goal("Loopback, 40 conns: CPU per URL, Tarnwick / wget2", paired(lo_t, lo_w, "cpu_us"), "≤ 1.0x",
         lambda m: m <= 1.0)
    for floor in ("transport only", "transport + tokenizer"):
        ratios = paired(("loopback", "loopback, 40 conns", floor), lo_w, "cpu_us")
        if ratios:
            goals.append((f"Loopback, 40 conns: CPU per URL, Tarnwick's {floor} / wget2's crawl",
                          spread(ratios, "{:.2f}"), "(a floor)", "-"))
    if lo_t in groups:
        lost = max((r["missing"] or 0) + (r["invented"] or 0) for r in groups[lo_t])
        goals.append(("Loopback, 40 conns: Tarnwick finds every URL, invents none",
                      f"{lost} wrong at worst", "0", "met" if lost == 0 else "NOT met"))
    for section, case, tool in order:
        if section != "far" or tool != "Tarnwick":
            continue
        if case.endswith(", HTTP"):
            goal(f"{case}: crawl time, Tarnwick / wget2",
                 paired(("far", case, "Tarnwick"), ("far", case, "wget2"), "wall"), "≤ 0.75x", lambda m: m <= 0.75)
        else:
            goal(f"{case}: crawl time, Tarnwick with reuse / without",
                 paired(("far", case, "Tarnwick"), ("far", case, "Tarnwick --no-reuse"), "wall"), "≤ 0.5x",
                 lambda m: m <= 0.5)
    tree = [k for k in order if k[0] == "tree"]
    if tree:
        case = tree[0][1]
        goal(f"{case}: wall time, Tarnwick / wget2",
             paired(("tree", case, "Tarnwick"), ("tree", case, "wget2"), "wall"), "≤ 1.0x", lambda m: m <= 1.0)
        if ("tree", case, "Tarnwick") in groups:
            peaks = [r["rss_mb"] for r in groups[("tree", case, "Tarnwick")]]
            goals.append((f"{case}: Tarnwick peak memory, MB", spread(peaks, "{:.0f}"), "≤ 700",
                          "met" if max(peaks) <= 700 else "NOT met"))
    window = ("gui", "window, 40 conns", "Tarnwick window")
    if window in groups:
        stalls = [r["stall"] for r in groups[window] if r["stall"] is not None]
        if stalls:
            goals.append(("Window, 40 conns: worst event-loop stall, ms", spread(stalls, "{:.0f}"), "< 50",
                          "met" if max(stalls) < 50 else "NOT met"))
        goal("Window, 40 conns: crawl time, window / headless",
             paired(window, ("gui", "headless, 40 conns", "Tarnwick"), "wall"), "≤ 1.10x", lambda m: m <= 1.10)

    if goals:
        print("\nGoals: a ratio is taken within each round; median (lowest–highest); met judged on the median "
              "(stall and memory: on the worst round)\n")
        print("| Goal | Figure | Target | |")
        print("|---|---|---|---|")
        for text, value, target, verdict in goals:
            print(f"| {text} | {value} | {target} | {verdict} |")


if __name__ == "__main__":
    main()
