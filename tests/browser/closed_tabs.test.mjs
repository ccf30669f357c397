// Tabs that close leave no devices behind: a reload comes back to its device, a tab closed for
// good ends its device after the grace, the other tabs' notices say which went, and the push
// API's list no longer gives reasons for it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launchChromium, openPlayground, startPlayground } from "./support/playground.mjs";

let browser;
let playground;
before(async () => {
  browser = await launchChromium();
  playground = await startPlayground();
});
after(async () => {
  await browser?.close();
  await playground?.stop();
});

const deviceOf = async (page) => (await page.locator("#device-name").textContent()).replace("device ", "");

test("a reload keeps its device; a tab closed for good ends its device, and the tabs left are told which", async () => {
  const staying = await openPlayground(browser, playground);
  const leaving = await openPlayground(browser, playground);
  const kept = await deviceOf(staying.page);
  const gone = await deviceOf(leaving.page);
  assert.notEqual(kept, gone);

  await staying.page.reload();
  await staying.demo.locator("#info dt").first().waitFor();
  assert.equal(await deviceOf(staying.page), kept, "a reload comes back to its device");

  await leaving.context.close();
  await staying.page
    .locator("#notices .notice-text", { hasText: `device ${gone} ended: its tab closed and did not come back within 10 s` })
    .waitFor();
  const { devices } = await (await fetch(new URL("devices", playground.url))).json();
  assert.deepEqual(devices.map((device) => device.id).sort(), [kept], JSON.stringify(devices));

  // A send to everyone names only the devices there are.
  const response = await fetch(`${playground.origin}/__pushwren/api/notifications`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ app_id: "playground-app", included_segments: ["All"], contents: { en: "Anyone?" } }),
  });
  assert.equal(response.status, 200);
  const request = staying.page.locator(".push-api-request").filter({ hasText: "Anyone?" });
  await request.locator(".not-reached", { hasText: `device ${kept} not reached` }).waitFor();
  assert.equal(await request.locator(".not-reached", { hasText: `device ${gone} ` }).count(), 0);
  await staying.context.close();
});
