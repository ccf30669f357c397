// A notification from a developer's backend to the banner on the phone, as a person sees it in a
// real browser: from the start of POST /__pushwren/api/notifications until the banner is in the
// device's tab, beside the same notification sent as a notificationWillDisplay step through POST
// /__pushwren/steps (the floor: the path without the push API); and one request that reaches 16
// devices, each in its own tab, until the service counts it delivered to all 16 (each device's
// plugin has run its notificationWillDisplay step and answered: the plugin's work, beside that
// p50, with no tab's painting in it), and until the last banner (a guard: the browser's work
// too). Then, with the 16 devices: the create call's answer for all 16 while one of them is
// stopped (SIGSTOP), beside it with none stopped, in alternating rounds; and serve's memory over 1,000 sends of 2,000
// external ids each, 16 of them the devices', with the size of the panel's largest page. Writes
// build/bench/push_api.json with rows for bench/report.py:
//   { "rows": [{ "name": "push_api/p50", ... }, { "name": "push_api/fan_out_16", ... }, ...], ... }
// The two single-device paths alternate, so that whatever the shell's lists grow to weighs on
// both alike. scripts/bench.sh runs it against a Release build; alone it uses PUSHWREN_SIM or
// build/bin/pushwren-sim. PUSHWREN_BENCH_QUICK=1 sends fewer of each, for a first look.
import { readFileSync } from "node:fs";

import { writeResult } from "./bench_output.mjs";
import { summary } from "./echo_floor.mjs";
import { FINE_CLOCK_CHROMIUM_ARGS, openWithFineClock, roundsRow } from "./fine_clock.mjs";
import { launchChromium, openPlayground, startPlayground } from "../../tests/browser/support/playground.mjs";

const QUICK = Boolean(process.env.PUSHWREN_BENCH_QUICK);
const SENDS = QUICK ? 10 : 50;
const WARM_UP = QUICK ? 2 : 5;
const FAN_OUTS = QUICK ? 4 : 10;
const DEVICES = 16;
const BANNER_LIMIT_MS = 20000;
// Deliveries of many sends queue behind each other on a busy machine; the limit only ends a wait
// that is already failing.
const CATCH_UP_LIMIT_MS = 300000;
const APP_ID = "playground-app";
const EVERYONE = "Subscribed Users";
const ANSWERS = 50;
const MEMORY_SENDS = 1000;
const MEMORY_IDS = 2000;
// The single-device sends are judged in this many rounds of consecutive sends, each round's p50
// against its own floor, so the ratio comes with its spread.
const ROUNDS = 5;

// The create call, from here, to `externalIds`, else to every device: its time to the answer
// (delivery follows it), when it started (one clock with the tabs': the time origin plus now) and
// the notification's id.
async function createCall(playground, { title, externalIds }) {
  const started = performance.now();
  const startedAt = performance.timeOrigin + started;
  const response = await fetch(new URL("api/notifications", playground.url), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      app_id: APP_ID,
      headings: { en: title },
      contents: { en: "bench" },
      ...(externalIds
        ? { include_aliases: { external_id: externalIds }, target_channel: "push" }
        : { included_segments: [EVERYONE] }),
    }),
  });
  const answer = await response.text();
  if (!response.ok) throw new Error(`create: ${response.status} ${answer}`);
  return { ms: performance.now() - started, startedAt, id: JSON.parse(answer).id };
}

function residentBytes(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((each) => each.startsWith("VmRSS:"));
  return Number(line.replace(/[^0-9]/g, "")) * 1024;
}

// In a shell: resolves with the time (one clock for every tab: its time origin plus now) at which
// a banner titled `title` appears on the phone.
function bannerSeen({ title, limitMs }) {
  return new Promise((resolve, reject) => {
    const banners = document.getElementById("banners");
    const found = () => [...banners.querySelectorAll(".banner-title")].some((shown) => shown.textContent === title);
    const observer = new MutationObserver(() => {
      if (!found()) return;
      observer.disconnect();
      resolve(performance.timeOrigin + performance.now());
    });
    observer.observe(banners, { childList: true, subtree: true });
    setTimeout(() => reject(new Error(`no banner "${title}" within ${limitMs} ms`)), limitMs);
  });
}

// In a shell: resolves with the time (same clock) at which the device's trace shows the
// notificationWillDisplay step titled `title`: the plugin has run it, whatever the page then paints.
function traceSeen({ title, limitMs }) {
  return new Promise((resolve, reject) => {
    const trace = document.getElementById("trace");
    const wanted = JSON.stringify(title);
    const found = () =>
      [...trace.querySelectorAll(".step-source")].some(
        (heading) => heading.textContent.includes("notificationWillDisplay") && heading.textContent.includes(wanted),
      );
    if (found()) return resolve(performance.timeOrigin + performance.now());
    const observer = new MutationObserver(() => {
      if (!found()) return;
      observer.disconnect();
      resolve(performance.timeOrigin + performance.now());
    });
    observer.observe(trace, { childList: true, subtree: true });
    setTimeout(() => reject(new Error(`no notificationWillDisplay "${title}" in the trace within ${limitMs} ms`)), limitMs);
  });
}

// Until every tab's trace shows the step titled `title`: the deliveries before it are done.
function everyTraceShows(tabs, title) {
  return Promise.all(tabs.map((tab) => tab.page.evaluate(traceSeen, { title, limitMs: CATCH_UP_LIMIT_MS })));
}

// In a shell: sends one notification either way and answers when it was sent (same clock).
async function send({ how, title, externalId, appId }) {
  const started = performance.timeOrigin + performance.now();
  const request =
    how === "steps"
      ? fetch("/__pushwren/steps", { method: "POST", body: JSON.stringify({ do: "notificationWillDisplay", title }) })
      : fetch("/__pushwren/api/notifications", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({
            app_id: appId,
            headings: { en: title },
            contents: { en: "bench" },
            include_aliases: { external_id: [externalId] },
            target_channel: "push",
          }),
        });
  const response = await request;
  if (!response.ok) throw new Error(`${how}: ${response.status} ${await response.text()}`);
  // A finished banner is taken off, so the phone holds at most a few.
  for (const banner of document.querySelectorAll("#banners .banner")) banner.remove();
  return started;
}

// The time (one clock with the tabs') at which the service counts the notification `id` delivered
// to `devices` devices. Asked again at once after each answer, so the time is late by at most one
// small GET. The service counts a device once its plugin has run the step and answered; no tab's
// painting is in it.
async function deliveredToAll(playground, id, devices) {
  const url = new URL(`api/notifications/${id}?app_id=${APP_ID}`, playground.url);
  const limit = performance.now() + BANNER_LIMIT_MS;
  while (performance.now() < limit) {
    const view = await (await fetch(url)).json();
    if (view.successful >= devices) return performance.timeOrigin + performance.now();
    if (view.remaining === 0) throw new Error(`notification ${id}: ${view.successful} of ${devices} delivered, ${view.failed} failed`);
  }
  throw new Error(`notification ${id} was not delivered to ${devices} devices within ${BANNER_LIMIT_MS} ms`);
}

// A device as its user leaves it: notifications allowed, subscribed, logged in, foreground
// notifications shown by the page.
async function signIn(opened, playground, externalId) {
  const device = (await opened.page.locator("#device-name").textContent()).replace("device ", "");
  opened.device = device;
  const step = await fetch(new URL(`steps?device=${device}`, playground.url), {
    method: "POST",
    body: JSON.stringify({ do: "sdk", set: { permission: "granted" } }),
  });
  if (!step.ok) throw new Error(`device ${device}: ${await step.text()}`);
  await opened.webView().evaluate(async (id) => {
    await Pushwren.call("/register");
    await Pushwren.call("/login", { externalId: id });
  }, externalId);
  await opened.demo.locator("#foreground").check();
  await opened.page.locator("#device-state dd", { hasText: /^shown$/ }).waitFor();
}

async function timeOne(page, how, title) {
  const seen = page.evaluate(bannerSeen, { title, limitMs: BANNER_LIMIT_MS });
  const started = await page.evaluate(send, { how, title, externalId: "reader-1", appId: APP_ID });
  return (await seen) - started;
}

const playground = await startPlayground();
const browser = await launchChromium(FINE_CLOCK_CHROMIUM_ARGS);
try {
  // The first tab's clock ticks in 5 us: the single-device rows are a few milliseconds.
  const first = await openWithFineClock(browser, playground);
  await signIn(first, playground, "reader-1");

  const times = { steps: [], api: [] };
  for (let i = 0; i < WARM_UP + SENDS; i++) {
    for (const how of i % 2 ? ["steps", "api"] : ["api", "steps"]) {
      const ms = await timeOne(first.page, how, `${how} ${i}`);
      if (i >= WARM_UP) times[how].push(ms);
    }
  }
  const floor = summary({ times: times.steps, total: 1 });
  const api = summary({ times: times.api, total: 1 });

  const tabs = [first];
  for (let i = 1; i < DEVICES; i++) {
    const opened = await openPlayground(browser, playground);
    await signIn(opened, playground, `reader-${i + 1}`);
    tabs.push(opened);
  }
  const fanOutTimes = [];
  const fanOutBannerTimes = [];
  for (let i = 0; i < FAN_OUTS; i++) {
    const title = `everyone ${i}`;
    // Every tab watches for the banner before the send, so none can miss it.
    const watch = `(window.benchBannerSeen = (${bannerSeen})(${JSON.stringify({ title, limitMs: BANNER_LIMIT_MS })}), 0)`;
    await Promise.all(tabs.map((tab) => tab.page.evaluate(watch)));
    // Sent from here, not from a tab: a tab busy painting would answer late.
    const { startedAt, id } = await createCall(playground, { title });
    fanOutTimes.push((await deliveredToAll(playground, id, DEVICES)) - startedAt);
    const shown = await Promise.all(tabs.map((tab) => tab.page.evaluate(() => window.benchBannerSeen)));
    fanOutBannerTimes.push(Math.max(...shown) - startedAt);
    await Promise.all(tabs.map((tab) => tab.page.evaluate(() => document.querySelectorAll("#banners .banner").forEach((b) => b.remove()))));
  }
  const fanOut = summary({ times: fanOutTimes, total: 1 });
  const fanOutBanner = summary({ times: fanOutBannerTimes, total: 1 });

  // Each run's deliveries are done before the next run starts, so neither pays for the other's.
  const answers = async (run, waitFor) => {
    const times = [];
    for (let i = 0; i < ANSWERS; i++) times.push((await createCall(playground, { title: `${run} ${i}` })).ms);
    await everyTraceShows(waitFor, `${run} ${ANSWERS - 1}`);
    return summary({ times, total: 1 });
  };
  const devices = (await (await fetch(new URL("devices", playground.url))).json()).devices;
  const stoppedDevice = devices[devices.length - 1];
  const stoppedTab = tabs.find((tab) => tab.device === String(stoppedDevice.id));
  const withOneStopped = async (run) => {
    process.kill(stoppedDevice.pid, "SIGSTOP");
    let answered;
    try {
      answered = await answers(run, stoppedTab ? tabs.filter((tab) => tab !== stoppedTab) : []);
    } finally {
      process.kill(stoppedDevice.pid, "SIGCONT");
    }
    await everyTraceShows(tabs, `${run} ${ANSWERS - 1}`);
    return answered;
  };
  // A p99 of 50 is the slowest one or two, and when serve gets a core among 16 painting tabs
  // moves it severalfold from one run of 50 to the next: the two take turns in rounds, each going
  // first in every other round, and each round's ratio is judged on its own.
  const stoppedRounds = [];
  for (let r = 0; r < ROUNDS; r++) {
    const round = {};
    for (const stopped of r % 2 === 0 ? [false, true] : [true, false]) {
      if (stopped) round.oneStopped = await withOneStopped(`one stopped ${r}`);
      else round.noneStopped = await answers(`none stopped ${r}`, tabs);
    }
    stoppedRounds.push(round);
  }

  // 2,000 ids, the 16 devices' among them: every send reaches every device.
  const ids = Array.from({ length: MEMORY_IDS }, (_, i) => (i < DEVICES ? `reader-${i + 1}` : `user-${i}`));
  const before = residentBytes(playground.pid);
  for (let i = 0; i < MEMORY_SENDS; i++) await createCall(playground, { title: `memory ${i}`, externalIds: ids });
  const answered = residentBytes(playground.pid) - before;
  // Memory is read again once every device shows the last send; a delivery that never comes is
  // reported, not waited for forever.
  const caughtUp = await everyTraceShows(tabs, `memory ${MEMORY_SENDS - 1}`).then(
    () => true,
    (e) => (console.error(`the deliveries did not catch up: ${e.message}`), false),
  );
  const growth = Math.max(answered, residentBytes(playground.pid) - before);
  let pageBytes = 0;
  for (const device of devices) {
    const page = await (await fetch(new URL(`api/requests?device=${encodeURIComponent(device.id)}`, playground.url))).text();
    pageBytes = Math.max(pageBytes, Buffer.byteLength(page));
  }

  const perRound = Math.ceil(SENDS / ROUNDS);
  const rounds = Array.from({ length: ROUNDS }, (_, r) => {
    const slice = (list) => list.slice(r * perRound, (r + 1) * perRound);
    return { value: summary({ times: slice(times.api), total: 1 }).p50, floor: summary({ times: slice(times.steps), total: 1 }).p50 };
  });
  const rows = [
    roundsRow("push_api/p50", "ms", rounds),
    { name: "push_api/fan_out_16", value: fanOut.p50, unit: "ms", floor: api.p50, ratio: fanOut.p50 / api.p50 },
    {
      name: "push_api/fan_out_16_banner",
      value: fanOutBanner.p50,
      unit: "ms",
      floor: api.p50,
      ratio: fanOutBanner.p50 / api.p50,
    },
    roundsRow(
      "push_api/answer_with_a_stopped_device",
      "ms",
      stoppedRounds.map((round) => ({ value: round.oneStopped.p99, floor: round.noneStopped.p99 })),
    ),
    { name: "push_api/memory", value: growth / 2 ** 20, unit: "MB", floor: 64, ratio: growth / 2 ** 20 / 64 },
    { name: "push_api/panel_page", value: pageBytes / 1024, unit: "KB", floor: 1024, ratio: pageBytes / 1024 / 1024 },
  ];
  delete floor.callsPerSecond;
  delete api.callsPerSecond;
  delete fanOut.callsPerSecond;
  delete fanOutBanner.callsPerSecond;
  const out = writeResult("push_api.json", { rows, sends: SENDS, api, floor, fanOut, fanOutBanner, times, fanOutTimes, fanOutBannerTimes, stoppedRounds, growth, caughtUp, pageBytes });
  console.log(`| ${SENDS} sends each | p50 ms | p99 ms | mean ms |`);
  console.log("|---|---:|---:|---:|");
  console.log(`| push API, POST to banner | ${api.p50} | ${api.p99} | ${api.mean} |`);
  console.log(`| notificationWillDisplay step (floor) | ${floor.p50} | ${floor.p99} | ${floor.mean} |`);
  console.log(`| push API to ${DEVICES} devices, delivered by every device's plugin (${FAN_OUTS} sends) | ${fanOut.p50} | ${fanOut.p99} | ${fanOut.mean} |`);
  console.log(`| push API to ${DEVICES} devices, to the last banner (${FAN_OUTS} sends) | ${fanOutBanner.p50} | ${fanOutBanner.p99} | ${fanOutBanner.mean} |`);
  stoppedRounds.forEach((round, r) =>
    console.log(`| round ${r + 1}, create call's answer, p99 of ${ANSWERS}, one of ${DEVICES} devices stopped | ${round.oneStopped.p99} | none stopped: ${round.noneStopped.p99} |`),
  );
  console.log(`| serve's RSS growth over ${MEMORY_SENDS} sends of ${MEMORY_IDS} ids | ${(growth / 2 ** 20).toFixed(1)} MB | largest panel page ${(pageBytes / 1024).toFixed(1)} KB |`);
  console.log(`written to ${out}`);
} finally {
  await browser.close();
  await playground.stop();
}
