// The bridge's round trip, page -> native -> page, measured from the browser, beside a bare
// WebSocket echo (the transport's floor) that this harness serves itself on another port of the
// same machine: the product host has no echo. Beside them too, the same echo relayed through a
// second process and back (echo_floor.mjs), as a call goes from serve to the tab's device: the
// floor of the playground's design. The four are timed in the same page, in blocks that take
// turns (echo, relayed echo, bridge with the panel's live trace hidden, bridge with it showing), so
// none of them gets the quieter or the warmer moments; five rounds of them, each judged on its
// own, so the spread of a ratio across the rounds says how far to trust it. The page's clock
// ticks in 5 us (fine_clock.mjs), and nothing but the timing reaches into the tab while it runs
// (devtools_pipe.mjs: Playwright would hear of every WebSocket frame). Writes
// build/bench/round_trip.json:
//   { "rows": [{ "name": "bridge_round_trip/p50", "value", "unit": "us", "floor", "ratio",
//                "spread": [min, max] }, ...],
//     "rounds": [{ "echo": { "p50", "p99", "mean" }, "relayedEcho": { ... }, "bridge": { ... },
//                  "bridgeWithLiveTrace": { ... }, "bridgeOnTheWire": { ... } }] }
// scripts/bench.sh runs it against a Release build; `node bench/browser/round_trip.mjs` alone
// runs it against PUSHWREN_SIM or build/bin/pushwren-sim.
import { bridgeSizedMessage, startEcho, startRelayedEcho } from "./echo_floor.mjs";
import { writeResult } from "./bench_output.mjs";
import { openIsolatedTab } from "./devtools_pipe.mjs";
import { roundsRow, summaryInMicroseconds } from "./fine_clock.mjs";
import { startPlayground } from "../../tests/browser/support/playground.mjs";

const ROUNDS = 5;
const BLOCKS_PER_ROUND = 10;
const CALLS_PER_BLOCK = 100;
const WARM_UP = 100;
const KINDS = ["echo", "relayedEcho", "bridge", "bridgeWithLiveTrace"];

// In the playground's tab: whether the site's page in the web view has shown its info, with a
// clock as fine as the tab's.
function webViewReady() {
  const view = document.getElementById("web-view")?.contentWindow;
  return Boolean(view?.document.querySelector("#info dt") && view.crossOriginIsolated);
}

// In each document of the playground's tab, before its own scripts: the shell's socket to its
// device notes when it sends and when a message arrives, so that a call's time on the wire, from
// the send to its answer's arrival, can be told from the page's and the shell's own code. The
// answer is the last message before the call resolves: it resolves in the answer's own task.
function markHostSocket() {
  if (window.top !== window) return;
  const Native = window.WebSocket;
  window.benchWire = { sentAt: 0, answeredAt: 0 };
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      if (!new URL(args[0], location.href).pathname.startsWith("/__pushwren/")) return;
      this.addEventListener("message", () => (window.benchWire.answeredAt = performance.now()));
    }

    send(data) {
      window.benchWire.sentAt = performance.now();
      return super.send(data);
    }
  };
}

// In the playground's tab: the echoes' sockets, the web view's own, opened once and kept for
// every block.
async function openEchoes(urls) {
  const view = document.getElementById("web-view").contentWindow;
  view.benchEchoes = {};
  for (const [kind, url] of Object.entries(urls)) {
    const socket = new view.WebSocket(url);
    await new Promise((open, fail) => {
      socket.onopen = open;
      socket.onerror = () => fail(new Error(`the ${kind} WebSocket was refused`));
    });
    view.benchEchoes[kind] = socket;
  }
}

// In the playground's tab: `calls` round trips of one kind made by the web view's page, one at a
// time, each timed from the call to its answer by the page's clock. The echo carries a message of
// a bridge request's size.
async function timeBlock({ kind, calls, message }) {
  const { Pushwren, performance, benchEchoes } = document.getElementById("web-view").contentWindow;
  const echoSocket = benchEchoes[kind];
  const echo = () =>
    new Promise((back) => {
      echoSocket.onmessage = back;
      echoSocket.send(message);
    });
  const bridge = async () => {
    const answer = await Pushwren.call("/tags/get");
    if (!answer || answer.success !== true) throw new Error("unexpected answer " + JSON.stringify(answer));
  };
  const once = echoSocket ? echo : bridge;
  const times = [];
  const onTheWire = [];
  for (let i = 0; i < calls; i++) {
    const before = performance.now();
    await once();
    times.push(performance.now() - before);
    if (!echoSocket) onTheWire.push(window.benchWire.answeredAt - window.benchWire.sentAt);
  }
  return { times, onTheWire };
}

// In the shell: shows or hides the live trace, then lets two frames pass, so the layout that
// showing it again costs once is not in the first timed call.
async function showTrace(shown) {
  document.querySelector(".state").style.display = shown ? "" : "none";
  for (let i = 0; i < 2; i++) await new Promise((frame) => requestAnimationFrame(frame));
}

const echoServer = await startEcho();
const relayedEcho = await startRelayedEcho();
const playground = await startPlayground();
let tab;
try {
  tab = await openIsolatedTab(playground.url, webViewReady, { beforeEachDocument: markHostSocket });
  await tab.evaluate(openEchoes, { echo: echoServer.url, relayedEcho: relayedEcho.url });
  const block = async (kind, calls) => {
    await tab.evaluate(showTrace, kind === "bridgeWithLiveTrace");
    return tab.evaluate(timeBlock, { kind, calls, message: bridgeSizedMessage });
  };
  for (const kind of KINDS) await block(kind, WARM_UP);

  const rounds = [];
  for (let round = 0; round < ROUNDS; round++) {
    const times = Object.fromEntries(KINDS.map((kind) => [kind, []]));
    const bridgeOnTheWire = [];
    for (let b = 0; b < BLOCKS_PER_ROUND; b++) {
      // Each kind goes first, second and third in turn.
      for (let k = 0; k < KINDS.length; k++) {
        const kind = KINDS[(b + k) % KINDS.length];
        const measured = await block(kind, CALLS_PER_BLOCK);
        times[kind].push(...measured.times);
        if (kind === "bridge") bridgeOnTheWire.push(...measured.onTheWire);
      }
    }
    rounds.push({
      ...Object.fromEntries(KINDS.map((kind) => [kind, summaryInMicroseconds(times[kind])])),
      bridgeOnTheWire: summaryInMicroseconds(bridgeOnTheWire),
    });
  }

  const against = (stat, valueKind, floorKind) =>
    rounds.map((round) => ({ value: round[valueKind][stat], floor: round[floorKind][stat] }));
  const rows = [
    roundsRow("bridge_round_trip/p50", "us", against("p50", "bridge", "echo")),
    roundsRow("bridge_round_trip/mean", "us", against("mean", "bridge", "echo")),
    roundsRow("bridge_round_trip/p99", "us", against("p99", "bridge", "echo")),
    // Against the echo relayed through a second process: what the playground adds to what its
    // design costs.
    roundsRow("bridge_round_trip/p50 against the relayed echo", "us", against("p50", "bridge", "relayedEcho")),
    roundsRow("bridge_round_trip/mean against the relayed echo", "us", against("mean", "bridge", "relayedEcho")),
    // The relayed echo against the bare one: what crossing to a second process costs by itself.
    roundsRow("bridge_round_trip/relayed echo p50", "us", against("p50", "relayedEcho", "echo")),
    // The same calls from the shell's send to the answer's arrival, against the echo's whole
    // round trip: the playground's share, without the page's and the shell's code.
    roundsRow("bridge_round_trip/p50 on the wire", "us", against("p50", "bridgeOnTheWire", "echo")),
    // With the live trace showing, against the same calls with it hidden: what drawing the trace
    // costs the page's calls.
    roundsRow("bridge_round_trip/p99 live trace", "us", against("p99", "bridgeWithLiveTrace", "bridge")),
    roundsRow("bridge_round_trip/p50 live trace", "us", against("p50", "bridgeWithLiveTrace", "bridge")),
  ];
  const out = writeResult("round_trip.json", {
    rows,
    callsPerRound: BLOCKS_PER_ROUND * CALLS_PER_BLOCK,
    rounds,
    simulator: process.env.PUSHWREN_SIM ?? "build/bin/pushwren-sim",
  });
  console.log(`| ${ROUNDS} rounds of ${BLOCKS_PER_ROUND * CALLS_PER_BLOCK} calls each | p50 us | p99 us | mean us |`);
  console.log("|---|---:|---:|---:|");
  rounds.forEach((round, i) => {
    for (const kind of [...KINDS, "bridgeOnTheWire"]) {
      const stats = round[kind];
      console.log(`| round ${i + 1}, ${kind} | ${stats.p50} | ${stats.p99} | ${stats.mean} |`);
    }
  });
  console.log(`written to ${out}`);
} finally {
  await tab?.close();
  await playground.stop();
  echoServer.close();
  relayedEcho.close();
}
