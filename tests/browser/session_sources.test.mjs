// A device's session holds everything that reached it, each step under its real source: a banner
// tapped on the phone is the phone's, a backend's push is the api's, and a push that arrived on
// the home screen is listed with the badge it set, so that the replay shows them too.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, test } from "node:test";

import { launchChromium, openPlayground, repoRoot, startPlayground } from "./support/playground.mjs";

const simulator = process.env.PUSHWREN_SIM ?? join(repoRoot, "build/bin/pushwren-sim");

let browser;
let playground;
let opened;
let device;

async function send(fields) {
  const response = await fetch(`${playground.origin}/__pushwren/api/notifications`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ app_id: "playground-app", include_aliases: { external_id: ["erin"] }, target_channel: "push", ...fields }),
  });
  assert.equal(response.status, 200);
  const { id } = await response.json();
  assert.match(id, /^[0-9a-f-]{36}$/);
  return opened.page.locator(`.push-api-request[data-id="${id}"]`);
}

// The session's steps, each with the source its "# by" line names.
async function sessionSteps() {
  const text = await (await fetch(new URL(`devices/${device}/session.jsonl`, playground.url))).text();
  const steps = [];
  let by = null;
  for (const line of text.split("\n")) {
    if (line.startsWith("# by ")) by = line.slice(5);
    else if (line.startsWith("{")) {
      steps.push({ by, step: JSON.parse(line) });
      by = null;
    }
  }
  return steps;
}

before(async () => {
  browser = await launchChromium();
  playground = await startPlayground();
  opened = await openPlayground(browser, playground);
  device = (await opened.page.locator("#device-name").textContent()).replace("device ", "");
  await playground.step({ do: "sdk", set: { permission: "granted" } });
  await opened.webView().evaluate(async () => {
    await Pushwren.call("/register");
    await Pushwren.call("/login", { externalId: "erin" });
  });
  await opened.demo.locator("#foreground").check();
  await opened.page.locator("#foreground-switch:checked").waitFor();
});
after(async () => {
  await opened?.context.close();
  await playground?.stop();
  await browser?.close();
});

test("a banner tapped on the phone is recorded as the phone's, the push that showed it as the api's", async () => {
  const { page, demo } = opened;
  const request = await send({ headings: { en: "Tap me" }, contents: { en: "now" }, data: { story: 5 } });
  await request.locator(".reached", { hasText: "shown as a banner" }).waitFor();
  await page.locator(".banner", { hasText: "Tap me" }).click();
  await demo.locator("#events li", { hasText: "Notification opened" }).filter({ hasText: '"story":5' }).waitFor();
  await page.locator(".step-source", { hasText: "phone ·" }).filter({ hasText: "notificationClick" }).waitFor();

  const steps = await sessionSteps();
  const shown = steps.find(({ step }) => step.do === "notificationWillDisplay" && step.title === "Tap me");
  const tapped = steps.find(({ step }) => step.do === "notificationClick" && step.title === "Tap me");
  assert.equal(shown?.by, "api", JSON.stringify(steps));
  assert.equal(tapped?.by, "phone", JSON.stringify(steps));
});

test("a push that arrives on the home screen and the badge it sets are in the session, and it replays", async () => {
  const { page } = opened;
  await page.locator("#home-toggle").click();
  const request = await send({ headings: { en: "While away" }, contents: { en: "listed" }, ios_badgeType: "SetTo", ios_badgeCount: 3 });
  await request.locator(".reached", { hasText: "waiting in the notification list" }).waitFor();
  await page.locator("#app-badge", { hasText: "3" }).waitFor();

  const steps = await sessionSteps();
  const listed = steps.find(({ step }) => step.do === "notificationListed" && step.title === "While away");
  const badge = steps.find(({ step }) => step.do === "badge");
  assert.equal(listed?.by, "api", JSON.stringify(steps));
  assert.deepEqual(badge, { by: "api", step: { do: "badge", type: "SetTo", count: 3 } });
  const trace = await (await fetch(new URL(`devices/${device}/session.trace`, playground.url))).text();
  assert.match(trace, /\["system.notificationListed",\{"title":"While away","body":"listed"\}\]/);
  assert.match(trace, /\["system.badge",3\]/);

  // The pair replays with the runner: what reached the home screen is in the replay too.
  const folder = mkdtempSync(join(tmpdir(), "pushwren-session-"));
  const jsonl = await (await fetch(new URL(`devices/${device}/session.jsonl`, playground.url))).text();
  writeFileSync(join(folder, "session.jsonl"), jsonl);
  writeFileSync(join(folder, "session.trace"), trace);
  await promisify(execFile)(simulator, ["run", join(folder, "session.jsonl"), "--expect", join(folder, "session.trace")]);
});
