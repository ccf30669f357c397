// What the playground's tab shows of its device, read by name: the device's state as the panel
// lists it, and the info the demo page heard from the plugin. Both are lists of labelled values
// drawn as dt/dd pairs; a value is the dd right after its label.

function valueOf(list, label) {
  return list.locator("dt", { hasText: label }).locator("xpath=following-sibling::dd[1]");
}

// The panel's list of the device's state (#device-state).
export function panelState(page) {
  const list = page.locator("#device-state");
  return {
    values: list.locator("dd"),
    optedIn: valueOf(list, "Opted in"),
    permission: valueOf(list, "Permission"),
    externalId: valueOf(list, "External id"),
    foreground: valueOf(list, "Foreground"),
    badge: valueOf(list, "Badge"),
    // A tag or a trigger, shown as `key = "value"`.
    chip: (text) => list.locator(".chip", { hasText: text }),
  };
}

// The demo page's list of the info it heard last (#info).
export function demoInfo(demo) {
  const list = demo.locator("#info");
  return {
    optedIn: valueOf(list, "Opted in"),
  };
}
