#!/usr/bin/env node
// pushwren-playground [--port N] [--config FILE] [--manifest FILE] [--site URL|FOLDER] [--record DIR]
// Runs the packaged pushwren-sim's `serve` with these arguments. Before that it checks that the
// machine has every shared library the program needs, and says which is missing and how to
// install it, rather than leaving the dynamic loader's one-line error.
import { spawn, spawnSync } from "node:child_process";
import { constants } from "node:os";
import { fileURLToPath } from "node:url";

const simulator = fileURLToPath(new URL("../native/bin/pushwren-sim", import.meta.url));

// How to install each library the program links, on Debian and Ubuntu.
const installs = {
  "libcurl.so.4": "sudo apt-get install libcurl4 (Debian 12) or sudo apt-get install libcurl4t64 (Ubuntu 24.04)",
  "libstdc++.so.6": "sudo apt-get install libstdc++6",
  "libgcc_s.so.1": "sudo apt-get install libgcc-s1",
  "libm.so.6": "sudo apt-get install libc6",
  "libc.so.6": "sudo apt-get install libc6",
};

function fail(message) {
  process.stderr.write(`pushwren-playground: ${message}\n`);
  process.exit(1);
}

if (process.platform !== "linux" || process.arch !== "x64") {
  fail(`this package holds a program for x86-64 Linux; on ${process.platform}-${process.arch}, build ` +
    "the playground from source (bash scripts/run.sh in the Pushwren repository)");
}

// ldd says "libX.so.N => not found" for each library the loader would not find.
const ldd = spawnSync("ldd", [simulator], { encoding: "utf8" });
if (ldd.error === undefined && ldd.status === 0) {
  const missing = [...ldd.stdout.matchAll(/^\s*(\S+) => not found/gm)].map((match) => match[1]);
  if (missing.length > 0) {
    fail(missing.map((library) => `the library ${library} is missing; ` + (installs[library]
      ? `install it with: ${installs[library]}`
      : `install the package that provides it (apt-file search ${library})`)).join("\n"));
  }
}

const server = spawn(simulator, ["serve", ...process.argv.slice(2)], { stdio: "inherit" });
server.on("error", (error) => fail(`${simulator} did not start: ${error.message}`));
// A stop asked of this wrapper is a stop of the playground, which then ends its devices itself.
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(signal, () => server.kill(signal));
}
server.on("exit", (code, signal) => process.exit(code ?? 128 + (constants.signals[signal] ?? 0)));
