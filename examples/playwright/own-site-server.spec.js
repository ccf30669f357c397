// The same site served by a server of its own, as a dev server serves it (`--site
// http://localhost:PORT`): the page's route reads as it does for the folder.
import { readFileSync } from "node:fs";
import http from "node:http";
import { fileURLToPath } from "node:url";
import { expect, test as base } from "./playground.js";

const folder = new URL("./own-site/", import.meta.url);
const types = { ".html": "text/html", ".js": "text/javascript" };

const test = base.extend({
  site: async ({}, use) => {
    const server = http.createServer((request, response) => {
      const path = new URL(request.url, "http://site").pathname;
      const name = path.endsWith(".js") ? path.slice(1) : "index.html";
      try {
        const body = readFileSync(fileURLToPath(new URL(name, folder)));
        response.writeHead(200, { "Content-Type": types[name.slice(name.lastIndexOf("."))] ?? "text/plain" });
        response.end(body);
      } catch {
        response.writeHead(404).end();
      }
    });
    await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
    await use(`http://localhost:${server.address().port}`);
    await new Promise((closed) => server.close(closed));
  },
});

test("a tapped notification's story on its own route, read as a path as for the folder", async ({ device }) => {
  await expect(device.frame.locator("#status")).toHaveText("Notifications off");
  await device.steps({ do: "notificationClick", additionalData: { story: 12 } });
  await expect(device.frame.locator("#opened")).toHaveText("Story 12");
  await expect.poll(device.route).toBe("/stories/12");
});
