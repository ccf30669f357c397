// A Chromium tab driven over the browser's DevTools pipe with as little as it takes, for timing a
// page without the automation's own traffic. Playwright turns on the Network domain for every page
// it drives, and Chromium then reports each WebSocket frame to it: two events a bridge call, each
// crossing from the renderer to the browser's process and on to Playwright's, on the same two
// cores as the page and the playground. With those events an echo took 480 us at the median; here
// it takes 195 us, which is what a person's own browser spends.
//
// The tab is driven with Runtime.evaluate alone. While it opens, the Fetch domain adds the
// isolating headers to the playground's documents, as fine_clock.mjs does, so the page's clock
// ticks in 5 us; it is off again before anything is timed.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { FINE_CLOCK_CHROMIUM_ARGS, ISOLATING_HEADERS } from "./fine_clock.mjs";
import { CHROMIUM_ARGS, installedChromium } from "../../tests/browser/support/playground.mjs";

// How long a tab may take to open before the benchmark gives up, rather than hang, and how long
// Chromium may take to close before it is killed.
const OPEN_LIMIT_MS = 120_000;
const CLOSE_LIMIT_MS = 10_000;

// Chromium with its DevTools protocol on fds 3 (commands) and 4 (answers and events), each
// message a JSON text ended by a NUL byte.
function launch() {
  const chromium = installedChromium();
  const profile = mkdtempSync(join(tmpdir(), "pushwren-bench-chromium-"));
  const child = spawn(
    chromium,
    [...CHROMIUM_ARGS, ...FINE_CLOCK_CHROMIUM_ARGS, "--remote-debugging-pipe", `--user-data-dir=${profile}`, "about:blank"],
    { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] },
  );
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr = (stderr + chunk).slice(-4000)));
  const exited = new Promise((done) => child.on("exit", done));
  // A command written after Chromium has gone fails with the rest when its exit is heard.
  child.stdio[3].on("error", () => {});
  const waiting = new Map();
  const listeners = new Set();
  let lastId = 0;
  let received = "";
  child.stdio[4].on("data", (chunk) => {
    received += chunk.toString("utf8");
    for (let end = received.indexOf("\0"); end >= 0; end = received.indexOf("\0")) {
      const message = JSON.parse(received.slice(0, end));
      received = received.slice(end + 1);
      const call = waiting.get(message.id);
      if (call) {
        waiting.delete(message.id);
        if (message.error) call.fail(new Error(`${call.method}: ${message.error.message}`));
        else call.done(message.result);
      } else if (message.method) {
        for (const listener of listeners) listener(message);
      }
    }
  });
  exited.then((code) => {
    for (const call of waiting.values()) call.fail(new Error(`Chromium exited (${code}): ${stderr}`));
    waiting.clear();
  });
  return {
    send(method, params = {}, sessionId = undefined) {
      return new Promise((done, fail) => {
        const id = ++lastId;
        waiting.set(id, { method, done, fail });
        child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
      });
    },
    listen(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // Asks Chromium to close, which ends its helper processes before the browser's own (a kill
    // leaves them writing into the profile for a while), and kills it if it does not.
    async close() {
      const killer = setTimeout(() => child.kill("SIGKILL"), CLOSE_LIMIT_MS);
      if (child.exitCode === null && child.signalCode === null) {
        child.stdio[3].write(JSON.stringify({ id: ++lastId, method: "Browser.close" }) + "\0");
      }
      await exited;
      clearTimeout(killer);
      try {
        rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
      } catch (e) {
        console.error(`the benchmark's Chromium profile ${profile} was left behind: ${e.message}`);
      }
    },
  };
}

// Opens `url` in a new tab of a new Chromium, cross-origin isolated, and waits until `isReady`
// (a function run in the tab) answers true. `beforeEachDocument`, when given, runs in each
// document of the tab before the document's own scripts. `evaluate(fn, arg)` runs fn(arg) in the
// tab's top frame and resolves with what it returns, awaited and copied as JSON.
export async function openIsolatedTab(url, isReady, { beforeEachDocument } = {}) {
  const browser = launch();
  try {
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await browser.send("Target.attachToTarget", { targetId, flatten: true });
    const send = (method, params) => browser.send(method, params, sessionId);
    const evaluate = async (fn, arg) => {
      const { result, exceptionDetails } = await send("Runtime.evaluate", {
        expression: `(${fn})(${JSON.stringify(arg)})`,
        awaitPromise: true,
        returnByValue: true,
      });
      if (exceptionDetails) {
        throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
      }
      return result.value;
    };

    const origin = new URL(url).origin;
    const stopIsolating = browser.listen(async ({ method, params, sessionId: from }) => {
      if (method !== "Fetch.requestPaused" || from !== sessionId) return;
      const { requestId, responseStatusCode, responseHeaders = [] } = params;
      try {
        const { body, base64Encoded } = await send("Fetch.getResponseBody", { requestId });
        await send("Fetch.fulfillRequest", {
          requestId,
          responseCode: responseStatusCode,
          responseHeaders: [
            ...responseHeaders.filter(({ name }) => !(name.toLowerCase() in ISOLATING_HEADERS)),
            ...Object.entries(ISOLATING_HEADERS).map(([name, value]) => ({ name, value })),
          ],
          body: base64Encoded ? body : Buffer.from(body).toString("base64"),
        });
      } catch (e) {
        console.error(`the isolating headers could not be added to ${params.request.url}: ${e.message}`);
      }
    });
    await send("Fetch.enable", {
      patterns: [{ urlPattern: `${origin}/*`, resourceType: "Document", requestStage: "Response" }],
    });
    if (beforeEachDocument) {
      await send("Page.enable");
      await send("Page.addScriptToEvaluateOnNewDocument", { source: `(${beforeEachDocument})()` });
    }
    await send("Page.navigate", { url });
    const giveUpAt = Date.now() + OPEN_LIMIT_MS;
    while (!(await evaluate(isReady).catch(() => false))) {
      if (Date.now() > giveUpAt) throw new Error(`${url} did not become ready in ${OPEN_LIMIT_MS / 1000} s`);
      await new Promise((later) => setTimeout(later, 50));
    }
    await send("Fetch.disable");
    stopIsolating();
    if (!(await evaluate(() => window.crossOriginIsolated))) {
      throw new Error(`${url} is not cross-origin isolated: its clock would tick in 0.1 ms`);
    }
    return { evaluate, close: () => browser.close() };
  } catch (e) {
    await browser.close();
    throw e;
  }
}
