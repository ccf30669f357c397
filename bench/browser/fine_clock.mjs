// The page's clock in microseconds. Chromium rounds performance.now() to 0.1 ms in a page that
// is not cross-origin isolated, which is a fifth of a bridge round trip; isolated, it rounds to
// 5 us. The playground does not isolate itself (a site's page may load what it likes), so the
// benchmark adds the two headers to the playground's documents while the tab opens, and takes
// the interception away before anything is timed: no timed request passes through Playwright.
// Chromium takes a document that Playwright answered for as one from outside this machine, and
// would then refuse its WebSockets to 127.0.0.1; the browser for these benchmarks is launched
// with this check off.
export const FINE_CLOCK_CHROMIUM_ARGS = ["--disable-features=LocalNetworkAccessChecks"];

export const ISOLATING_HEADERS = {
  "cross-origin-opener-policy": "same-origin",
  "cross-origin-embedder-policy": "require-corp",
};

// Opens the playground in a new tab, as openPlayground does, with a page clock of 5 us, in a
// browser launched with FINE_CLOCK_CHROMIUM_ARGS.
export async function openWithFineClock(browser, playground, { ready = "#info dt" } = {}) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.route(`${playground.origin}/**`, async (route) => {
    if (route.request().resourceType() !== "document") return route.continue();
    const response = await route.fetch();
    await route.fulfill({ response, headers: { ...response.headers(), ...ISOLATING_HEADERS } });
  });
  const page = await context.newPage();
  await page.goto(playground.url);
  const demo = page.frameLocator("#web-view");
  if (ready) await demo.locator(ready).first().waitFor({ timeout: 60_000 });
  await context.unrouteAll({ behavior: "wait" });
  const webView = () => page.mainFrame().childFrames()[0];
  const isolated = await webView().evaluate(() => window.crossOriginIsolated);
  if (!isolated) throw new Error("the web view is not cross-origin isolated: its clock would tick in 0.1 ms");
  return { context, page, demo, demoFrame: webView, webView };
}

// The median, the smallest and the largest of some numbers.
export function spreadOf(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted[sorted.length - 1] };
}

// A row for bench/report.py from rounds measured alike: its value and floor are the medians of
// the rounds' figures, its ratio the median of the rounds' ratios (value / floor) with their
// spread, so a round that ran colder shows as spread, not as a shifted ratio.
export function roundsRow(name, unit, rounds) {
  const ratios = rounds.map(({ value, floor }) => value / floor);
  const ratio = spreadOf(ratios);
  return {
    name,
    value: spreadOf(rounds.map((round) => round.value)).median,
    unit,
    floor: spreadOf(rounds.map((round) => round.floor)).median,
    ratio: ratio.median,
    spread: [ratio.min, ratio.max],
    rounds: rounds.length,
  };
}

// p50, p99 and mean of times taken in milliseconds, in whole microseconds (the clock's 5 us
// steps are finer than any difference the goals judge).
export function summaryInMicroseconds(times) {
  const sorted = times.map((ms) => ms * 1000).sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)];
  const mean = sorted.reduce((sum, us) => sum + us, 0) / sorted.length;
  return { p50: Math.round(at(0.5)), p99: Math.round(at(0.99)), mean: Math.round(mean * 10) / 10 };
}
