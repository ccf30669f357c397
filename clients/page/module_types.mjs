// Writes the package's types (index.d.ts) from the playground's, so that the client is declared
// once: sim/playground/web/pushwren.d.ts declares it as globals, for a page that loads the client
// as a plain script, and this module is the same declarations exported, with the global `Pushwren`
// kept on `Window`. npm runs it as the package's `prepare` script: when the package is packed,
// and when it is installed from its folder.
import { readFileSync, writeFileSync } from "node:fs";

const globalsFile = new URL("../../sim/playground/web/pushwren.d.ts", import.meta.url);
const moduleFile = new URL("./index.d.ts", import.meta.url);

const HEADER = `// Types of @pushwren/page: the page client as an ES module.
//
//   import { Pushwren, type PushwrenInfo } from "@pushwren/page";
//
// Made from the playground's types (sim/playground/web/pushwren.d.ts) by module_types.mjs when
// the package is packed: the two declare the same client.
`;

function fail(why) {
  throw new Error(`module_types.mjs: ${why} in ${globalsFile.pathname}`);
}

// The declarations, each top-level one exported. The globals' own heading comment (up to the
// first blank line) is replaced by the module's.
function moduleTypes(globals) {
  const lines = globals.split("\n");
  const firstBlank = lines.indexOf("");
  if (firstBlank < 0 || !lines.slice(0, firstBlank).every((line) => line.startsWith("//"))) {
    fail("no heading comment followed by a blank line");
  }
  const out = [HEADER.trimEnd()];
  let inWindow = false;
  let sawClient = false;
  let sawWindow = false;
  for (const line of lines.slice(firstBlank)) {
    if (inWindow) {
      if (line === "}") {
        out.push("  }", "}");
        inWindow = false;
      } else {
        out.push(line === "" ? "" : `  ${line}`);
      }
    } else if (line === "interface Window {") {
      out.push("declare global {", "  interface Window {");
      inWindow = sawWindow = true;
    } else if (line === "declare const Pushwren: PushwrenClient;") {
      out.push(`export ${line}`, "export default Pushwren;");
      sawClient = true;
    } else if (line.startsWith("interface ") || line.startsWith("type ")) {
      out.push(`export ${line}`);
    } else if (/^[a-z]/.test(line)) {
      fail(`a top-level line this script does not know how to export ("${line}")`);
    } else {
      out.push(line);
    }
  }
  if (!sawClient) fail("no `declare const Pushwren: PushwrenClient;`");
  if (!sawWindow || inWindow) fail("no whole `interface Window { ... }`");
  return out.join("\n");
}

writeFileSync(moduleFile, moduleTypes(readFileSync(globalsFile, "utf8")));
