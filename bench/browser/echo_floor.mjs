// The transport's floor for the browser benchmarks: a bare WebSocket echo on another port of
// this machine (the product host has no echo), timed from a page one message at a time, and the
// summary both sides are reported with.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";

import { acceptEcho } from "../../tests/browser/support/websocket_echo.mjs";
import { repoRoot } from "../../tests/browser/support/playground.mjs";

export async function startEcho() {
  const server = createServer((request, response) => response.end());
  server.on("upgrade", (request, socket, head) => acceptEcho(request, socket, head));
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { url: `ws://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// The same echo with every message relayed through a second process and back
// (bench/relay_echo.cpp), as a bridge call goes from serve to the tab's device: the floor of the
// playground's design. PUSHWREN_RELAY_ECHO names the program; else it is beside PUSHWREN_SIM, or
// in build/release/bin.
export async function startRelayedEcho() {
  const beside = process.env.PUSHWREN_SIM && join(dirname(process.env.PUSHWREN_SIM), "pushwren_relay_echo");
  const program = [process.env.PUSHWREN_RELAY_ECHO, beside, join(repoRoot, "build/release/bin/pushwren_relay_echo")].find(
    (path) => path && existsSync(path),
  );
  if (!program) throw new Error("pushwren_relay_echo is missing: build it (cmake --build build/release --target pushwren_relay_echo)");
  const child = spawn(program, [], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((done, fail) => {
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      const found = /^(ws:\/\/127\.0\.0\.1:\d+\/)$/m.exec(out);
      if (found) done(found[1]);
    });
    child.on("exit", (code) => fail(new Error(`${program} exited with ${code} before it listened`)));
  });
  return { url, close: () => child.kill() };
}

// What the echo carries in place of a bridge call: a message of a bridge request's size. Handed to
// the page functions as an argument, since they run in the page and see nothing of this module.
export const bridgeSizedMessage = JSON.stringify({
  type: "bridge",
  id: 1,
  url: "pushwren://onesignal/tags/get",
  data: { callback: "Pushwren._answers.a1" },
});

// In a page: a message of a bridge request's size to the echo and back, one at a time.
export async function timeEcho({ calls, warmUp, echoUrl, message }) {
  const socket = new WebSocket(echoUrl);
  await new Promise((open, fail) => {
    socket.onopen = open;
    socket.onerror = () => fail(new Error("the echo WebSocket was refused"));
  });
  const echo = () =>
    new Promise((back) => {
      socket.onmessage = back;
      socket.send(message);
    });
  for (let i = 0; i < warmUp; i++) await echo();
  const times = [];
  const started = performance.now();
  for (let i = 0; i < calls; i++) {
    const before = performance.now();
    await echo();
    times.push(performance.now() - before);
  }
  const total = performance.now() - started;
  socket.close();
  return { times, total };
}

export function summary({ times, total }) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
  const round = (ms) => Math.round(ms * 1000) / 1000;
  return {
    p50: round(at(0.5)),
    p99: round(at(0.99)),
    mean: round(times.reduce((sum, t) => sum + t, 0) / times.length),
    callsPerSecond: Math.round((times.length / total) * 1000),
  };
}
