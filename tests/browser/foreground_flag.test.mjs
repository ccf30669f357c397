// Why a notification arriving in the foreground is not shown, as the panel says it: the host
// configuration's foreground flag, off until the page turns it on, named with what changes it in
// the push API's list and in the composer alike; and the flag's switch in the device state, a step
// that the session records.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { panelState } from "./support/device_state.mjs";
import { launchChromium, openPlayground, startPlayground } from "./support/playground.mjs";

const FLAG_OFF =
  "not shown: the host configuration's foreground flag (oneSignalV5ForegroundNotificationsEnabled) is off; " +
  "the page turns it on with /enableForegroundNotifications, or switch Foreground on in the device state";

let browser;
let playground;
let opened;
let device;

async function send(title) {
  const response = await fetch(`${playground.origin}/__pushwren/api/notifications`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      app_id: "playground-app",
      include_aliases: { external_id: ["dana"] },
      target_channel: "push",
      headings: { en: title },
      contents: { en: "body" },
    }),
  });
  assert.equal(response.status, 200);
  const answer = await response.json();
  assert.match(answer.id, /^[0-9a-f-]{36}$/, JSON.stringify(answer));
  return opened.page.locator(`.push-api-request[data-id="${answer.id}"]`);
}

before(async () => {
  browser = await launchChromium();
  playground = await startPlayground();
  opened = await openPlayground(browser, playground);
  device = (await opened.page.locator("#device-name").textContent()).replace("device ", "");
  const granted = await fetch(new URL(`steps?device=${device}`, playground.url), {
    method: "POST",
    body: JSON.stringify({ do: "sdk", set: { permission: "granted" } }),
  });
  assert.equal(granted.status, 200);
  await opened.webView().evaluate(async () => {
    await Pushwren.call("/register");
    await Pushwren.call("/login", { externalId: "dana" });
  });
  await panelState(opened.page).externalId.filter({ hasText: "dana" }).waitFor();
});
after(async () => {
  await opened?.context.close();
  await playground?.stop();
  await browser?.close();
});

test("a foreground push the flag holds back names the flag and what turns it on, in the list and the composer", async () => {
  const { page } = opened;
  const request = await send("Held back");
  await request.locator(".reached", { hasText: `device ${device}: ${FLAG_OFF}` }).waitFor();
  assert.equal(await page.locator(".banner").count(), 0);

  await page.locator("#notification-form button[value=foreground]").click();
  const composed = `N${FLAG_OFF.slice(1)}.`;
  await page.locator("#notification-status", { hasText: composed }).waitFor();
  assert.equal(await page.locator("#notification-status").textContent(), composed);
});

test("the device state's Foreground switch turns the flag on as a recorded step, and the next push shows", async () => {
  const { page } = opened;
  const flag = page.locator("#foreground-switch");
  assert.equal(await flag.isChecked(), false);
  await flag.check();
  await panelState(page).foreground.filter({ hasText: /^shown$/ }).waitFor();
  await page.locator(".step-source", { hasText: "config" }).filter({ hasText: "oneSignalV5ForegroundNotificationsEnabled" }).waitFor();

  const request = await send("Shown now");
  await request.locator(".reached", { hasText: `device ${device}: shown as a banner` }).waitFor();
  await page.locator(".banner", { hasText: "Shown now" }).waitFor();

  const session = await (await fetch(new URL(`devices/${device}/session.jsonl`, playground.url))).text();
  const steps = session.split("\n").filter((line) => line.startsWith("{")).map((line) => JSON.parse(line));
  assert.ok(
    steps.some((step) => step.do === "config" && step.set?.oneSignalV5ForegroundNotificationsEnabled === true),
    session,
  );

  // And off again from the switch: the flag follows it both ways.
  await page.locator("#foreground-switch").uncheck();
  await panelState(page).foreground.filter({ hasText: /^hidden$/ }).waitFor();
});
