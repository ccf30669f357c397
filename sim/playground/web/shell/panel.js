// The device panel: fires the push service's events as scenario steps, and shows the simulated
// device's state, the trace and what the host refused.

import { parseMap } from "./compose.js";
import { applyStep } from "./steps.js";

const PERMISSION_NAMES = { granted: "granted", prompt: "not asked yet", denied: "denied" };

const TRACE_LINES_SHOWN = 1000;
// Drawing the trace, laying it out included, takes about this much of a frame, in pieces of this
// many lines.
const FRAME_BUDGET_MS = 1;
const LINES_PER_PIECE = 25;
// While more than this many lines arrived in the last BUSY_DRAW_INTERVAL_MS, the trace is drawn at
// most once in that long: each drawing lays out and paints, and on a small machine drawing every
// frame through a burst of calls held the page's calls back for tens of milliseconds.
const BUSY_LINES = 200;
const BUSY_DRAW_INTERVAL_MS = 1000;

const $ = (id) => document.getElementById(id);

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

export class Panel {
  #status = $("step-status");
  #trace = $("trace");
  #traceCount = $("trace-count");
  #notices = $("notices");
  #scrollPending = false;
  #group = null;
  #shownLines = 0;
  // Trace messages not drawn yet, and their lines.
  #pendingTrace = [];
  #pendingLines = 0;
  // Lines that went by before they could be drawn, since the last line drawn.
  #skippedLines = 0;
  #drawPending = false;
  #lastDrawn = -Infinity;
  // When lines arrived lately, and how many: [performance.now(), count] pairs.
  #arrivals = [];
  // Whether the trace scrolls to each new line; off while the person reads (trace_view.js).
  following = true;

  constructor() {
    this.#wireForms();
    $("notices-clear").addEventListener("click", () => this.clearNotices());
  }

  // Applies a step and says how it went in `status`, beside the control that sent it (touches on
  // the phone say it beside the "Any step" box). Answers the step's lines, or null when refused.
  async step(step, status = this.#status, by = "panel") {
    this.say(status, `${step.do}…`, "busy");
    try {
      const lines = await applyStep(step, by);
      this.say(status, `${step.do}: ${lines.length} trace line${lines.length === 1 ? "" : "s"}`, "ok");
      return lines;
    } catch (e) {
      this.say(status, `${step.do}: ${e.message}`, "error");
      return null;
    }
  }

  say(status, text, kind) {
    status.textContent = text;
    status.className = `step-status ${kind}`;
  }

  // Keeps the newest lines; each keeps its number. Each step that reached the device heads the
  // lines it set off, from its "from" to the next step's. Drawn in the frames that follow, a
  // millisecond's worth in each: a busy page's calls bring a thousand lines a tick, and
  // drawing them as they arrive, and laying them out, held the page's own calls up for tens of
  // milliseconds behind it. What is drawn is the same, only later, but for lines that would
  // leave the view unseen. A tab that draws no frames (hidden) draws at once.
  appendTrace(from, lines, steps) {
    this.#pendingTrace.push({ from, lines, steps });
    this.#pendingLines += lines.length;
    const now = performance.now();
    this.#arrivals.push([now, lines.length]);
    this.#forgetOldArrivals(now);
    this.#skipUnseen();
    if (document.visibilityState === "hidden") {
      this.drawPendingTrace();
      return;
    }
    this.#drawInNextFrame();
  }

  // Lines that would leave the view before they are drawn are not drawn: more than a view's worth
  // waiting means they arrive faster than anyone reads them, and the session's trace keeps them.
  // A step whose first lines go keeps its heading over the rest.
  #skipUnseen() {
    while (this.#pendingLines > TRACE_LINES_SHOWN) {
      const dropped = this.#takePending(this.#pendingLines - TRACE_LINES_SHOWN);
      this.#skippedLines += dropped.lines.length;
      const carried = dropped.steps.at(-1);
      if (!dropped.whole && carried) this.#pendingTrace[0].steps.unshift({ ...carried, from: this.#pendingTrace[0].from });
    }
  }

  // Takes up to `count` lines of the oldest message waiting, with the steps they start (all of its
  // steps when it goes whole); the rest of it waits on.
  #takePending(count) {
    const { from, lines, steps } = this.#pendingTrace[0];
    const whole = lines.length <= count;
    const end = from + (whole ? lines.length : count);
    if (whole) {
      this.#pendingTrace.shift();
    } else {
      this.#pendingTrace[0] = { from: end, lines: lines.slice(count), steps: steps.filter((step) => step.from >= end) };
    }
    this.#pendingLines -= end - from;
    return {
      from,
      lines: whole ? lines : lines.slice(0, count),
      steps: whole ? steps : steps.filter((step) => step.from < end),
      whole,
    };
  }

  #forgetOldArrivals(now) {
    while (this.#arrivals.length > 0 && this.#arrivals[0][0] < now - BUSY_DRAW_INTERVAL_MS) this.#arrivals.shift();
  }

  // Whether more than BUSY_LINES arrived in the last interval.
  #busy(now) {
    this.#forgetOldArrivals(now);
    return this.#arrivals.reduce((sum, [, count]) => sum + count, 0) > BUSY_LINES;
  }

  #drawInNextFrame() {
    if (this.#drawPending) return;
    this.#drawPending = true;
    const now = performance.now();
    const wait = this.#busy(now) ? Math.max(0, this.#lastDrawn + BUSY_DRAW_INTERVAL_MS - now) : 0;
    setTimeout(() => requestAnimationFrame(() => {
      this.#drawPending = false;
      this.#lastDrawn = performance.now();
      this.#drawSome(performance.now() + FRAME_BUDGET_MS);
      // The list is scrolled in the same frame: the frame lays it out once, for both.
      if (this.following) this.#trace.scrollTop = this.#trace.scrollHeight;
      if (this.#pendingTrace.length > 0) this.#drawInNextFrame();
    }), wait);
  }

  // Draws what has arrived and is not drawn yet; the trace's tools call it before they read it.
  drawPendingTrace() {
    if (this.#pendingTrace.length === 0) return;
    this.#drawSome(Number.POSITIVE_INFINITY);
    this.#scrollSoon();
  }

  // Draws pending lines in their order until `until` (a performance.now() time) has passed; a
  // message is split between lines, each step staying with the first line it heads.
  #drawSome(until) {
    while (this.#pendingTrace.length > 0 && performance.now() < until) {
      const { from, lines, steps } = this.#takePending(LINES_PER_PIECE);
      this.#drawTrace(from, lines, steps);
      // Laid out now, so that the time read next counts the layout the lines cost.
      if (until !== Number.POSITIVE_INFINITY) void this.#trace.scrollHeight;
    }
  }

  #drawTrace(from, lines, steps) {
    if (this.#skippedLines > 0) {
      const count = this.#skippedLines.toLocaleString("en-US");
      const text = `${count} lines went by faster than they could be shown; the session's trace keeps them`;
      this.#trace.append(element("div", "trace-skipped", text));
      this.#skippedLines = 0;
      this.#group = null;
    }
    let next = 0;
    const startSteps = (index) => {
      while (next < steps.length && steps[next].from <= index) {
        const group = element("div", "trace-step");
        group.append(stepHeading(steps[next++].source));
        this.#trace.append(group);
        this.#group = group;
      }
    };
    lines.forEach((line, i) => {
      startSteps(from + i);
      // A cleared view has let go of the group the lines were going to.
      if (!this.#group?.isConnected) {
        this.#group = element("div", "trace-step");
        this.#group.append(stepHeading(null));
        this.#trace.append(this.#group);
      }
      const item = element("div", `trace-line ${effectKind(line)}`);
      item.append(element("span", "trace-number", String(from + i + 1)), element("span", "", JSON.stringify(line)));
      this.#group.append(item);
    });
    startSteps(Number.POSITIVE_INFINITY);
    this.#shownLines += lines.length;
    while (this.#shownLines > TRACE_LINES_SHOWN) {
      const oldest = this.#trace.firstElementChild;
      const line = oldest.querySelector(".trace-line");
      if (line) {
        line.remove();
        this.#shownLines--;
      }
      if (!line || (oldest !== this.#group && !oldest.querySelector(".trace-line"))) oldest.remove();
    }
    this.#traceCount.textContent = `${from + lines.length} lines`;
  }

  // Empties the trace's view, what has arrived and is not drawn yet too; the device's record
  // keeps every line.
  clearTrace() {
    this.#pendingTrace = [];
    this.#pendingLines = 0;
    this.#skippedLines = 0;
    this.#trace.replaceChildren();
    this.#group = null;
    this.#shownLines = 0;
  }

  #scrollSoon() {
    if (!this.following) return;
    // Scrolling in the next frame lays the list out once, with the frame, not in the middle of
    // the page's own work.
    if (!this.#scrollPending) {
      this.#scrollPending = true;
      requestAnimationFrame(() => {
        this.#scrollPending = false;
        this.#trace.scrollTop = this.#trace.scrollHeight;
      });
    }
  }

  notice(text) {
    this.#notices.querySelector(".empty")?.remove();
    const item = element("li", "notice");
    const now = new Date();
    const time = element("time", "notice-time", now.toLocaleTimeString([], { hour12: false }));
    time.dateTime = now.toISOString();
    item.append(time, element("span", "notice-text", text));
    this.#notices.prepend(item);
    while (this.#notices.children.length > 20) this.#notices.lastElementChild.remove();
    $("notices-clear").hidden = false;
  }

  clearNotices() {
    this.#notices.replaceChildren(element("li", "empty", "Nothing refused."));
    $("notices-clear").hidden = true;
  }

  showDevice(state) {
    const list = $("device-state");
    list.replaceChildren();
    const yesNo = (flag) => (flag ? "yes" : "no");
    const subscription = state.subscription;
    const rows = [
      ["Push enabled", yesNo(state.config.oneSignalV5Enabled)],
      ["App id", state.config.oneSignalV5AppId ?? "none"],
      ["Subscription", `${subscription.id ?? "no id"} · ${subscription.token ?? "no token"}`],
      ["Opted in", yesNo(subscription.optedIn)],
      ["Permission", PERMISSION_NAMES[state.permission] ?? String(state.permission)],
      ["Consent", `${state.consentRequired ? "required" : "not required"} · ${state.consentGiven ? "given" : "not given"}`],
      ["OneSignal id", state.onesignalId ?? "none"],
      ["External id", state.externalId ?? "none"],
      ["Tags", chips(state.tags)],
      ["Triggers", chips(state.triggers)],
      ["In-app messages", `${state.paused ? "paused" : "running"}${(state.messagesOnScreen ?? []).length ? ` · showing ${state.messagesOnScreen.map((m) => m.id).join(", ")}` : ""}`],
      ["Foreground", this.#foregroundSwitch(state.config.oneSignalV5ForegroundNotificationsEnabled)],
      ["Badge", String(state.badge)],
      ["Location asked", yesNo(state.locationRequested)],
      ["Manifest", state.config.oneSignalV5TagsJsonUrl ?? "none"],
    ];
    for (const [name, value] of rows) {
      list.append(element("dt", "", name));
      const cell = element("dd");
      // A long value is cut to its line; the whole is in the tooltip and in what is copied.
      if (typeof value === "string") {
        cell.className = "cut";
        cell.textContent = value;
        cell.title = value;
      } else {
        cell.append(value);
      }
      list.append(cell);
    }
  }

  // The host configuration's foreground flag, which decides whether a notification arriving in
  // the foreground is shown. The page sets it with /enableForegroundNotifications; the switch is
  // a `config` step, so the session records it like the page's call.
  #foregroundSwitch(on) {
    const label = element("label", "check switch");
    const box = element("input");
    box.type = "checkbox";
    box.id = "foreground-switch";
    box.checked = on;
    box.title = "oneSignalV5ForegroundNotificationsEnabled in the host configuration";
    box.addEventListener("change", () =>
      this.step({ do: "config", set: { oneSignalV5ForegroundNotificationsEnabled: box.checked } }));
    label.append(box, element("span", "", on ? "shown" : "hidden"));
    return label;
  }

  #wireForms() {
    // Each form says how its step went in its own status line.
    const submit = (id, makeStep) =>
      $(id).addEventListener("submit", (event) => {
        event.preventDefault();
        const status = $(id).querySelector(".step-status");
        let step;
        try {
          step = makeStep();
        } catch (e) {
          this.say(status, e.message, "error");
          return;
        }
        this.step(step, status);
      });

    submit("in-app-form", () => {
      const step = { do: "inAppMessageClick", closingMessage: $("in-app-closing").checked };
      if ($("in-app-url").value) step.url = $("in-app-url").value;
      if ($("in-app-action").value) step.actionId = $("in-app-action").value;
      return step;
    });
    submit("subscription-form", () => {
      const current = { optedIn: $("subscription-opted-in").checked };
      if ($("subscription-id").value) current.id = $("subscription-id").value;
      if ($("subscription-token").value) current.token = $("subscription-token").value;
      return { do: "subscriptionChanged", current };
    });
    const tracking = $("tracking-status");
    $("tracking-allow").addEventListener("click", () => this.step({ do: "trackingStatus", object: true }, tracking));
    $("tracking-deny").addEventListener("click", () => this.step({ do: "trackingStatus", object: false }, tracking));
    submit("step-form", () => parseMap($("step-json").value, "The step"));
  }
}

function chips(map) {
  const keys = Object.keys(map);
  if (keys.length === 0) return "none";
  const list = element("span", "chips");
  for (const key of keys) {
    const text = `${key} = ${JSON.stringify(map[key])}`;
    const chip = element("span", "chip", text);
    chip.title = text;
    list.append(chip);
  }
  return list;
}

// The line above a step's effects: where it came from and what it asked for.
function stepHeading(source) {
  const heading = element("div", `step-source ${source?.kind ?? "earlier"}`);
  if (!source) {
    heading.append(element("span", "step-by", "earlier"));
    return heading;
  }
  switch (source.kind) {
    case "bridge":
      heading.append(
        element("span", "step-by", `${source.tab} ·`),
        element("span", "step-path", source.path),
        element("span", "step-data", JSON.stringify(source.data)),
      );
      if (source.flag) heading.append(element("span", "step-flag", source.flag));
      break;
    case "step": {
      const { do: name, ...fields } = source.step;
      heading.append(element("span", "step-by", `${source.by} ·`), element("span", "step-path", String(name)));
      if (Object.keys(fields).length > 0) heading.append(element("span", "step-data", JSON.stringify(fields)));
      break;
    }
    case "load":
      heading.append(element("span", "step-by", `${source.tab} ·`), element("span", "step-path", "page loaded"),
        element("span", "step-data", source.url ?? ""));
      break;
    default: {
      const what = { open: "tab opened", close: "tab closed", relaunch: "runner of the new process" };
      heading.append(element("span", "step-by", `${source.tab} ·`),
        element("span", "step-path", what[source.kind] ?? source.kind));
    }
  }
  return heading;
}

function effectKind(line) {
  const effect = String(line[0]);
  if (effect.startsWith("OneSignal.")) return "sdk";
  if (effect.startsWith("runner.")) return "page";
  if (effect.startsWith("ui.")) return "screen";
  if (effect === "log") return "log";
  if (effect === "http.get") return "http";
  return "host";
}
