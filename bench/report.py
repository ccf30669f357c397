#!/usr/bin/env python3
"""Pairs each benchmark with its floor and writes build/bench/results.json, then prints a table.

    report.py BENCHMARK_JSON [ROWS_JSON ...] OUT_JSON

Each ROWS_JSON holds rows already paired with their floors ({"rows": [{name, value, unit, floor, ratio}]},
optionally with "spread": [min, max], the ratio's range across rounds measured alike): the
bridge's round trip (round_trip.json), the site's load through the playground and the proxy's
memory (site.json), the replay of a recorded session (replay.json), the relaunch in the browser
(relaunch.json), the push API's notification to the banner (push_api.json). A file that is
missing is left out, BENCHMARK_JSON too (scripts/bench.sh --only push_api).

A benchmark BM_Name/ARG is paired with BM_NameFloor/ARG. With repetitions, each repetition is
paired with the floor's of the same index: the ratio is the median of those pairs' ratios, with
their range as its spread, and the value and floor are the medians. Times are compared as
value/floor; throughputs (bytes or items per second) as floor/value, so lower is better
everywhere. A benchmark that reports the counters `value` and `floor` itself (memory) is taken as
it reports. Goals are judged on the medians.
"""
import json, os, platform, sys
from statistics import median

# benchmark family -> (measurement name, kind)
FAMILIES = {
    "BM_Router": ("router", "time"),
    "BM_UrlWithString": ("url_with_string", "bytes"),
    "BM_ManifestRead": ("manifest_read", "bytes"),
    "BM_TableCells": ("table_cells", "items"),
    "BM_TableRegisterMemory": ("table_register_memory", "counters"),
    "BM_ScreenOpen": ("screen_open", "time"),
}
UNITS = {"bytes": "bytes/s", "items": "cells/s", "counters": "bytes"}

# The figures a user feels, with their goals. Every other row is a regression guard: the
# library's own figure stands beside it, with no goal to beat it.
GOALS = {
    "screen_open/50 topics": ("<= floor + 0.5 ms", lambda r: r["value"] <= r["floor"] + 0.5),
    "bridge_round_trip/p50": ("<= 1.1 x floor", lambda r: r["ratio"] <= 1.1),
    "bridge_round_trip/mean": ("<= 1.2 x floor", lambda r: r["ratio"] <= 1.2),
    "bridge_round_trip/p99 live trace": ("<= 1.5 x floor (trace hidden)", lambda r: r["ratio"] <= 1.5),
    "site_load/p50": ("<= 1.3 x floor", lambda r: r["ratio"] <= 1.3),
    "proxy_memory/100 MB": ("< 8 MB growth", lambda r: r["value"] < 8 * 1024 * 1024),
    "replay/steps_per_s": (">= 50,000 steps/s", lambda r: r["value"] >= 50000),
    "relaunch/p50": ("< 300 ms", lambda r: r["value"] < 300),
    "push_api/p50": ("<= 1.3 x floor", lambda r: r["ratio"] <= 1.3),
    "push_api/fan_out_16": ("<= 3 x push_api/p50", lambda r: r["ratio"] <= 3),
    "push_api/answer_with_a_stopped_device": ("<= 2 x floor", lambda r: r["ratio"] <= 2),
    "push_api/memory": ("<= 64 MB growth", lambda r: r["value"] <= r["floor"]),
    "push_api/panel_page": ("<= 1 MB", lambda r: r["value"] <= r["floor"]),
}


def with_role(row):
    goal = GOALS.get(row["name"])
    if goal is None:
        return {**row, "role": "guard"}
    text, met = goal
    return {**row, "role": "goal", "goal": text, "met": bool(met(row))}


def split(name):
    family, _, arg = name.partition("/")
    return family, arg


def measure(entry, kind):
    if kind == "time":
        return entry["real_time"], entry["time_unit"]
    if kind == "bytes":
        return entry["bytes_per_second"], UNITS[kind]
    if kind == "items":
        return entry["items_per_second"], UNITS[kind]
    return entry["value"], UNITS[kind]



def compare(kind, value, floor):
    if kind in ("bytes", "items"):
        return floor / value if value else float("inf")
    return value / floor if floor else float("inf")


def rows_from_benchmarks(data):
    # Every repetition of each benchmark, in the order they ran (their repetition index).
    runs = {}
    for e in data["benchmarks"]:
        if e.get("run_type", "iteration") == "iteration" and not e.get("error_occurred"):
            runs.setdefault(e.get("run_name", e["name"]), []).append(e)
    rows = []
    for name, entries in runs.items():
        family, arg = split(name)
        if family not in FAMILIES:
            continue
        title, kind = FAMILIES[family]
        unit = measure(entries[0], kind)[1]
        values = [measure(e, kind)[0] for e in entries]
        if kind == "counters":
            floors = [e["floor"] for e in entries]
        else:
            floor_entries = runs.get(f"{family}Floor/{arg}" if arg else f"{family}Floor")
            if not floor_entries:
                continue
            floors = [measure(e, kind)[0] for e in floor_entries]
        pairs = list(zip(values, floors))
        ratios = [compare(kind, v, f) for v, f in pairs]
        label = entries[0].get("label") or arg
        row = {"name": f"{title}/{label}" if label else title, "value": median(values), "unit": unit,
               "floor": median(floors), "ratio": median(ratios)}
        if len(ratios) > 1:
            row["spread"] = [min(ratios), max(ratios)]
        rows.append(row)
    return rows


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    bench_path, out_path = argv[0], argv[-1]
    data = {"benchmarks": []}
    if os.path.exists(bench_path):
        with open(bench_path) as f:
            data = json.load(f)
    rows = sorted(rows_from_benchmarks(data), key=lambda r: r["name"])
    for rows_path in argv[1:-1]:
        if os.path.exists(rows_path):
            with open(rows_path) as f:
                rows += json.load(f)["rows"]
    rows = [with_role(r) for r in rows]
    context = data.get("context", {})
    result = {"machine": {"host": context.get("host_name"), "cpus": context.get("num_cpus"),
                          "mhz": context.get("mhz_per_cpu"), "platform": platform.platform(),
                          "date": context.get("date")},
              "measurements": rows}
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    with open(out_path, "w") as f:
        json.dump(result, f, indent=2)
    print("| measurement | value | unit | floor | ratio | spread | role |\n|---|---:|---|---:|---:|---|---|")
    for r in rows:
        role = f"goal {r['goal']}: {'met' if r['met'] else 'NOT met'}" if r["role"] == "goal" else "guard"
        spread = f"{r['spread'][0]:.2f}..{r['spread'][1]:.2f}" if "spread" in r else ""
        print(f"| {r['name']} | {r['value']:.4g} | {r['unit']} | {r['floor']:.4g} | {r['ratio']:.2f} | {spread} | {role} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
