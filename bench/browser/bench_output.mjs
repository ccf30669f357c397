// Where a browser benchmark writes its JSON: build/bench/, or the folder PUSHWREN_BENCH_OUT names
// (scripts/bench.sh --against keeps each build's results apart so).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { repoRoot } from "../../tests/browser/support/playground.mjs";

export function writeResult(fileName, result) {
  const folder = process.env.PUSHWREN_BENCH_OUT ?? join(repoRoot, "build/bench");
  mkdirSync(folder, { recursive: true });
  const path = join(folder, fileName);
  writeFileSync(path, JSON.stringify(result, null, 2) + "\n");
  return path;
}
