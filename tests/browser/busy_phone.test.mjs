// The playground as a person uses it on a laptop's screen and under a burst of pushes: the console
// and the trace in reach beside the phone, a burst of banners grouped as a phone groups them, the
// crash view's composer that cannot send, a hint that breaks between words, a header that names
// the device once.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { launchChromium, startPlayground } from "./support/playground.mjs";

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

async function open(width, height) {
  const context = await browser.newContext({ viewport: { width, height } });
  const page = await context.newPage();
  await page.goto(playground.url);
  await page.locator("body[data-page-info]").waitFor();
  const device = (await page.locator("#device-name").textContent()).replace("device ", "");
  return { context, page, device };
}

// How much of an element shows in the viewport without scrolling the page, in pixels of height.
const shownHeight = (locator) =>
  locator.evaluate((element) => {
    const box = element.getBoundingClientRect();
    return Math.max(0, Math.min(box.bottom, innerHeight) - Math.max(box.top, 0));
  });

test("at 1024x768 the phone and the page's console show together; at 1280x720 the trace shows above the fold", async () => {
  const small = await open(1024, 768);
  try {
    const { page } = small;
    const phone = await page.locator(".phone").boundingBox();
    assert.ok(phone.y >= 0 && phone.y + phone.height <= 768, `the phone is in view: ${JSON.stringify(phone)}`);
    assert.ok(await shownHeight(page.locator("#page-console")) >= 40, "the console is in view beside the phone");
    assert.ok(await shownHeight(page.locator("#trace")) >= 100, "and so is the trace");
  } finally {
    await small.context.close();
  }
  const wide = await open(1280, 720);
  try {
    assert.ok(await shownHeight(wide.page.locator("#trace")) >= 160, "the trace shows ten lines or more");
  } finally {
    await wide.context.close();
  }
});

test("twenty banners in a row show the newest three and a count of the rest, and all are listed", async () => {
  const { context, page, device } = await open(1280, 720);
  try {
    // Banners leave after a few seconds of the page's clock; it is held while they are counted.
    await page.clock.install();
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 60_000);
    const steps = [{ do: "config", set: { oneSignalV5ForegroundNotificationsEnabled: true } }];
    for (let i = 1; i <= 20; i++) steps.push({ do: "notificationWillDisplay", title: `Burst ${i}` });
    const response = await fetch(new URL(`steps?device=${device}`, playground.url), { method: "POST", body: JSON.stringify(steps) });
    assert.equal(response.status, 200);
    await page.locator(".banner-more", { hasText: "+17 more in Notifications" }).waitFor();
    assert.deepEqual(await page.locator(".banner .banner-title").allTextContents(), ["Burst 20", "Burst 19", "Burst 18"]);
    // The web view stays mostly in sight under the burst.
    const screen = await page.locator(".screen-area").boundingBox();
    const banners = await page.locator("#banners").boundingBox();
    assert.ok(banners.height < screen.height / 2, `the burst covers ${banners.height} of ${screen.height} px`);
    await page.locator(".banner-more").click();
    assert.equal(await page.locator("#notification-list .listed-notification").count(), 20);
  } finally {
    await context.close();
  }
});

test("the crash view leaves no composer button that cannot reach the app, and the header names the device once", async () => {
  const { context, page, device } = await open(1024, 768);
  try {
    const header = await page.locator(".top-bar").textContent();
    assert.equal(header.split(`device ${device}`).length - 1, 1, header);

    const { devices } = await (await fetch(new URL("devices", playground.url))).json();
    process.kill(devices.find((each) => each.id === device).pid, "SIGKILL");
    await page.locator("#crashed").waitFor();
    for (const selector of ["#notification-form button[value=foreground]", "#notification-form button[value=tap]",
      "#subscription-form button", "#tracking-allow", "#in-app-form button"]) {
      assert.equal(await page.locator(selector).isDisabled(), true, selector);
    }
    assert.equal(await page.locator("#notification-form button[value=open]").isEnabled(), true, "opening from it relaunches");
    await page.locator("#crash-relaunch").click();
    await page.locator("#crashed").waitFor({ state: "hidden" });
    assert.equal(await page.locator("#notification-form button[value=tap]").isEnabled(), true);
    const again = await page.locator(".top-bar").textContent();
    assert.equal(again.split(`device ${device}`).length - 1, 1, again);
  } finally {
    await context.close();
  }
});

test("the push API's hint breaks between words, never inside one", async () => {
  const { context, page } = await open(1024, 768);
  try {
    const hint = page.locator(".push-api .hint");
    await hint.filter({ hasText: "app_id" }).waitFor();
    const split = await hint.evaluate((element) => {
      const words = [];
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const match of node.data.matchAll(/\S+/g)) {
          const range = document.createRange();
          range.setStart(node, match.index);
          range.setEnd(node, match.index + match[0].length);
          if (new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size > 1) words.push(match[0]);
        }
      }
      return words;
    });
    assert.deepEqual(split, []);
  } finally {
    await context.close();
  }
});
