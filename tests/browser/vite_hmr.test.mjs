// A site under a real Vite dev server in the phone, edited while it runs: listeners added with
// the module's import.meta go with the module's older versions, so after several hot updates of
// a plain module (imported by a component) and of the component itself, one tap runs one handler
// of each. The component accepts its own updates, as a framework's plugin makes its components do.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { launchChromium, openPlayground, startPlayground } from "./support/playground.mjs";

let app;
let vite;
let playground;
let browser;
let opened;

const plainModule = (version) => `
window.heard ??= { plain: 0, component: 0 };
Pushwren.on("pushOpened", () => window.heard.plain++, import.meta);
window.plainVersion = ${version};
`;
const component = (version) => `
import "./push.js";
Pushwren.on("pushOpened", () => window.heard.component++, import.meta);
document.querySelector("#version").textContent = "component ${version}";
window.componentVersion = ${version};
if (import.meta.hot) import.meta.hot.accept();
`;

before(async () => {
  app = mkdtempSync(join(tmpdir(), "pushwren-vite-"));
  writeFileSync(join(app, "index.html"), `<!doctype html><html><body><h1 id="version">loading</h1>
<script type="module" src="/component.js"></script></body></html>`);
  writeFileSync(join(app, "push.js"), plainModule(1));
  writeFileSync(join(app, "component.js"), component(1));
  const { createServer } = await import("vite");
  vite = await createServer({
    root: app,
    configFile: false,
    logLevel: "silent",
    clearScreen: false,
    server: { host: "127.0.0.1", port: 0, strictPort: true },
  });
  await vite.listen();
  playground = await startPlayground(["--site", `http://127.0.0.1:${vite.httpServer.address().port}`]);
  browser = await launchChromium();
  opened = await openPlayground(browser, playground, { ready: "#version:text('component 1')" });
});
after(async () => {
  await opened?.context.close();
  await browser?.close();
  await playground?.stop();
  await vite?.close();
});

// The dev server's file watcher folds changes that come close together into one, so an edit
// right after the previous update can go unseen: it is written again until the page runs it
// (the same text again is one more update of the same version, harmless to what is counted).
async function edit(file, text, global, version) {
  for (let tries = 1; ; tries++) {
    writeFileSync(join(app, file), text);
    try {
      await opened.webView().waitForFunction(([name, wanted]) => window[name] === wanted, [global, version],
        { timeout: 5000 });
      return;
    } catch (error) {
      if (tries === 20) throw error;
    }
  }
}

test("after hot updates of a plain module and of a component, a tap runs one handler of each", async () => {
  await opened.webView().evaluate(() => (window.sameDocument = true));
  for (const version of [2, 3, 4]) await edit("push.js", plainModule(version), "plainVersion", version);
  for (const version of [2, 3]) await edit("component.js", component(version), "componentVersion", version);
  // Only updates, never a reload: the page's counters were kept all along.
  assert.equal(await opened.webView().evaluate(() => window.sameDocument), true);

  await playground.step({ do: "notificationClick", additionalData: { story: 1 } });
  // Every listener runs in the one dispatch: once a count shows, all have run.
  await opened.webView().waitForFunction(() => window.heard.plain > 0 && window.heard.component > 0);
  assert.deepEqual(await opened.webView().evaluate(() => window.heard), { plain: 1, component: 1 });
});
