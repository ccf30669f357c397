// Starts a packaged playground (the command and its arguments given, to which `--port 0` is
// added), checks what a first visit and a first push need, stops it and expects a clean exit.
// Prints how long it took from the start to the shell page. Exits 1 naming what failed.
//   node playground_serves.mjs COMMAND [ARGS...]            stopped with SIGTERM, exits 0
//   node playground_serves.mjs --ctrl-c COMMAND [ARGS...]   stopped as Ctrl-C stops it in a
//       terminal, with SIGINT to its whole process group (a launcher such as npx does not pass a
//       SIGTERM on); every process of the group must end
import { spawn } from "node:child_process";

const ctrlC = process.argv[2] === "--ctrl-c";
const [command, ...args] = process.argv.slice(ctrlC ? 3 : 2);
const started = performance.now();
const server = spawn(command, [...args, "--port", "0"], { stdio: ["ignore", "pipe", "pipe"], detached: ctrlC });
let output = "";
server.stdout.on("data", (chunk) => (output += chunk));
server.stderr.on("data", (chunk) => (output += chunk));
const exited = new Promise((done) => server.on("close", (code, signal) => done({ code, signal })));

function fail(message) {
  if (ctrlC) process.kill(-server.pid, "SIGKILL");
  else server.kill("SIGKILL");
  console.error(`playground check (${command}): ${message}\n--- its output:\n${output}`);
  process.exit(1);
}

let listening = false;
const printed = await new Promise((done) => {
  server.on("error", (e) => fail(`did not start: ${e.message}`));
  server.stdout.on("data", () => {
    const playground = /^Playground: (\S+)$/m.exec(output);
    const api = /^Push API: (\S+)$/m.exec(output);
    const app = /^Push API app id: (\S+)/m.exec(output);
    if (playground && api && app && !listening) {
      listening = true;
      done({ url: playground[1], api: api[1], appId: app[1] });
    }
  });
  exited.then(({ code, signal }) => {
    if (!listening) fail(`exited with ${code ?? signal} before it said where it listens`);
  });
});

async function get(url, what, contains) {
  const response = await fetch(url);
  const body = await response.text();
  if (response.status !== 200) fail(`${what} (${url}) answered ${response.status}: ${body}`);
  if (!body.includes(contains)) fail(`${what} (${url}) does not contain ${JSON.stringify(contains)}`);
  return body;
}

async function post(url, body) {
  const response = await fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: "Key anything" },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.text() };
}

await get(printed.url, "the shell page", "<title>Pushwren playground</title>");
const firstPage = ((performance.now() - started) / 1000).toFixed(1);
await get(new URL("pushwren.js", printed.url), "the page client", "Pushwren");
await get(new URL("/", printed.url), "the demo site", "<html");

const notification = { headings: { en: "Match report" }, contents: { en: "Lyon 2 – 1 Nantes" },
  included_segments: ["All"] };
const refused = await post(`${printed.api}/notifications`, { ...notification, app_id: "another-app" });
if (refused.status !== 400 || !refused.body.includes(`is not this playground's app: use \\"${printed.appId}\\"`)) {
  fail(`a send for another app answered ${refused.status}: ${refused.body}`);
}
const sent = await post(`${printed.api}/notifications`, { ...notification, app_id: printed.appId });
if (sent.status !== 200 || typeof JSON.parse(sent.body).id !== "string") {
  fail(`a send answered ${sent.status}: ${sent.body}`);
}
await get(`${printed.api}/notifications?app_id=${printed.appId}`, "the list of notifications", '"notifications"');

// The output pipes close once every process holding them has ended.
if (ctrlC) {
  process.kill(-server.pid, "SIGINT");
  const { code, signal } = await exited;
  if (code !== 0 && code !== 130 && signal !== "SIGINT") fail(`did not stop cleanly on Ctrl-C: ${code ?? signal}`);
} else {
  server.kill("SIGTERM");
  const { code, signal } = await exited;
  if (code !== 0) fail(`did not stop cleanly on SIGTERM: ${code ?? signal}`);
}
console.log(`playground check (${command}): shell page, page client, demo site and push API answer; ` +
  `first page ${firstPage} s after the start`);
