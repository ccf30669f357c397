// The page client as a package: packed with npm (which makes its types from the playground's),
// installed into an app of modules as a Vite app would install it, type-checked with tsc (a misuse
// fails, and its types match the global ones the playground serves), then run in the playground.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { launchChromium, openPlayground, repoRoot, withPlayground } from "./support/playground.mjs";

const tsc = join(repoRoot, "node_modules/typescript/bin/tsc");
const work = mkdtempSync(join(tmpdir(), "pushwren-page-app-"));
const app = join(work, "app");

let browser;
before(async () => {
  cpSync(join(repoRoot, "tests/browser/support/page-app"), app, { recursive: true });
  const packed = execFileSync("npm", ["pack", "--silent", "--pack-destination", work, join(repoRoot, "clients/page")], {
    encoding: "utf8",
  }).trim();
  const manifest = JSON.parse(readFileSync(join(app, "package.json"), "utf8"));
  manifest.dependencies["@pushwren/page"] = `file:${join(work, packed.split("\n").pop())}`;
  writeFileSync(join(app, "package.json"), JSON.stringify(manifest, null, 2));
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent"], { cwd: app });
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

function typeCheck(project) {
  return spawnSync(process.execPath, [tsc, "--noEmit", "-p", project], { cwd: app, encoding: "utf8" });
}

test("the package names its module and types, and an app that imports it type-checks", () => {
  const installed = JSON.parse(readFileSync(join(app, "node_modules/@pushwren/page/package.json"), "utf8"));
  assert.equal(installed.type, "module");
  assert.equal(installed.types, "./index.d.ts");
  assert.deepEqual(installed.exports["."], { types: "./index.d.ts", default: "./index.js" });
  const checked = typeCheck("tsconfig.json");
  assert.equal(checked.status, 0, checked.stdout + checked.stderr);
});

test("the types catch a misused client at the misused part, in words that name it", () => {
  writeFileSync(join(app, "tsconfig.wrong.json"), JSON.stringify({ extends: "./tsconfig.json", compilerOptions: { rootDir: "." }, include: ["wrong_use.ts"] }));
  const checked = typeCheck("tsconfig.wrong.json");
  assert.notEqual(checked.status, 0);
  const errors = checked.stdout.split("\n").filter((line) => /wrong_use\.ts\(\d+,\d+\): error/.test(line));
  const at = (line) => errors.find((error) => error.includes(`wrong_use.ts(${line},`)) ?? "";
  assert.deepEqual(errors.map((line) => Number(/\((\d+),/.exec(line)[1])), [4, 5, 6, 7, 8], checked.stdout);
  // Each error points at the misused field or name (its column), not at the whole call.
  assert.match(at(5), /\(5,30\).*'tag' does not exist in type '\{ tags: PushwrenMap; \}'/);
  assert.match(at(6), /\(6,13\).*'"infos"' is not assignable to parameter of type 'keyof PushwrenEvents'/);
  assert.match(at(7), /\(7,27\).*'externalID' does not exist in type '\{ externalId: string \| number; \}'.*'externalId'/);
  assert.match(at(8), /\(8,15\).*'"\/tag\/get"' is not assignable to parameter of type 'keyof PushwrenCommands'/);
});

test("the package ships types made from the playground's, and they declare the same client as those the playground serves", async () => {
  // The package's types are not kept in the repository: packing made them.
  assert.ok(existsSync(join(app, "node_modules/@pushwren/page/index.d.ts")), "the installed package has its index.d.ts");

  // The globals as a plain-script page gets them from the playground, beside the installed package.
  const served = join(work, "served.d.ts");
  await withPlayground(async (playground) => {
    const response = await fetch(new URL("pushwren.d.ts", playground.url));
    assert.equal(response.status, 200);
    writeFileSync(served, await response.text());
  });
  const project = (globals) => {
    const name = "tsconfig.same.json";
    const config = { extends: "./tsconfig.json", compilerOptions: { rootDir: "/", noEmit: true }, files: [globals, "same_types.ts"] };
    writeFileSync(join(app, name), JSON.stringify(config));
    return typeCheck(name);
  };
  const checked = project(served);
  assert.equal(checked.status, 0, checked.stdout + checked.stderr);

  // A command missing from one side is caught.
  const drifted = join(work, "drifted.d.ts");
  writeFileSync(drifted, readFileSync(served, "utf8").replace(/^\s*"\/badge\/set".*$/m, ""));
  const caught = project(drifted);
  assert.notEqual(caught.status, 0);
  assert.match(caught.stdout, /same_types\.ts\(\d+,\d+\): error/);
});

test("the built app runs in the playground: one info per load, its calls answered, its console in the panel", async () => {
  execFileSync(process.execPath, [tsc, "-p", "tsconfig.json"], { cwd: app });
  await withPlayground(["--site", app], async (playground) => {
    browser = await launchChromium();
    const { page, site, context } = await openPlayground(browser, playground, { ready: "h1" });
    await site.locator("#tags", { hasText: "{" }).waitFor();
    // The host calls both info names in one go: by the time the first is shown, the second has run.
    await site.locator("#infos", { hasText: "1" }).waitFor();
    assert.equal(await site.locator("#infos").textContent(), "1");
    await page.locator("#page-console .console-entry.info", { hasText: "info heard" }).waitFor();
    await context.close();
  });
});
