#!/usr/bin/env python3
"""Compares two builds measured in interleaved rounds (scripts/bench.sh --against REF).

    compare.py HEAD_NAME REF_NAME ROUNDS_DIR OUT_JSON

ROUNDS_DIR holds one folder per round and build, ROUNDS_DIR/N/HEAD_NAME/results.json and
ROUNDS_DIR/N/REF_NAME/results.json, as bench/report.py writes them. For each measurement both
builds have, the ratio head / REF of its value is taken in every round, and the row shows the
medians of both values and the median of those ratios with their range across rounds. Below 1
the head is faster or smaller, except for throughputs (a unit per second), where above 1 is
better. Writes OUT_JSON and prints a table.
"""
import json, os, sys
from statistics import median



def measurements(path):
    with open(path) as f:
        return {m["name"]: m for m in json.load(f)["measurements"]}


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    head_name, ref_name, rounds_dir, out_path = argv
    per_row = {}
    units = {}
    rounds = sorted(os.listdir(rounds_dir), key=lambda name: int(name) if name.isdigit() else name)
    for round_name in rounds:
        head_file = os.path.join(rounds_dir, round_name, head_name, "results.json")
        ref_file = os.path.join(rounds_dir, round_name, ref_name, "results.json")
        if not (os.path.exists(head_file) and os.path.exists(ref_file)):
            continue
        head, ref = measurements(head_file), measurements(ref_file)
        for name in head.keys() & ref.keys():
            h, r = head[name]["value"], ref[name]["value"]
            per_row.setdefault(name, []).append((h, r, h / r if r else float("inf")))
            units[name] = head[name]["unit"]
    rows = []
    for name in sorted(per_row):
        pairs = per_row[name]
        ratios = [ratio for _, _, ratio in pairs]
        rows.append({"name": name, "unit": units[name], "head": median([h for h, _, _ in pairs]),
                     "ref": median([r for _, r, _ in pairs]), "ratio": median(ratios),
                     "spread": [min(ratios), max(ratios)], "rounds": len(pairs),
                     "higher_is_better": units[name].endswith("/s")})
    os.makedirs(os.path.dirname(out_path) or ".", exist_ok=True)
    with open(out_path, "w") as f:
        json.dump({"head": head_name, "ref": ref_name, "rows": rows}, f, indent=2)
    print(f"| measurement | {head_name} | {ref_name} | unit | {head_name} / {ref_name} | spread | rounds |")
    print("|---|---:|---:|---|---:|---|---:|")
    for r in rows:
        better = " (higher is better)" if r["higher_is_better"] else ""
        print(f"| {r['name']} | {r['head']:.4g} | {r['ref']:.4g} | {r['unit']}{better} | {r['ratio']:.3f} | "
              f"{r['spread'][0]:.3f}..{r['spread'][1]:.3f} | {r['rounds']} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
