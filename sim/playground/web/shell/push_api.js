// The push API's side of the panel: every request a backend sent to the playground's push
// service (its time, targeting, who received it and how, why each other device did not, the
// fields it ignored), and the notifications it sent this device, drawn and tapped on the phone.
// The home screen's state goes to the service, which decides where a notification lands.

import { device } from "./device.js";

const API = "/__pushwren/api";
const REQUESTS_SHOWN = 50;
const REQUESTS_KEPT = 500;

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined && text !== null) made.textContent = text;
  return made;
}

// "device 2", "devices 2 and 3", "devices 2, 3 and 4".
function devicesNamed(devices) {
  if (devices.length === 1) return `device ${devices[0]}`;
  return `devices ${devices.slice(0, -1).join(", ")} and ${devices[devices.length - 1]}`;
}

// A URL that breaks onto the next line only after a "/", never inside a word.
function address(url) {
  const code = element("code", "push-address");
  url.split(/(?<=[^/]\/)(?!\/)/).forEach((part, i) => {
    if (i > 0) code.append(document.createElement("wbr"));
    code.append(part);
  });
  return code;
}

function post(path, body) {
  return fetch(`${API}${path}?device=${encodeURIComponent(device.id)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  }).catch(() => null);
}

export class PushApiPanel {
  #list;
  #hint;
  #older;
  #requests = new Map(); // number -> the request as the panel shows it
  #arriving = []; // foreground notifications whose steps are on their way
  #overlays;
  #home;

  // `panel`: the panel's section; `overlays`: the phone (phone_overlays.js); `home`: the home screen.
  constructor(panel, overlays, home) {
    this.#overlays = overlays;
    this.#home = home;
    const card = element("section", "card push-api");
    card.setAttribute("aria-labelledby", "push-api-heading");
    const heading = element("h3", "", "Push API");
    heading.id = "push-api-heading";
    this.#hint = element("p", "hint push-hint");
    this.#hint.append("POST ", address(`${location.origin}${API}/notifications`));
    this.#list = element("ol", "push-api-requests");
    this.#list.id = "push-api-requests";
    this.#list.setAttribute("aria-live", "polite");
    // The service sends its list a page at a time, newest first.
    this.#older = element("button", "push-api-older", "Show older requests");
    this.#older.type = "button";
    this.#older.hidden = true;
    this.#older.addEventListener("click", () => this.#load(Math.min(...this.#requests.keys())));
    card.append(heading, this.#hint, this.#list, this.#older);
    // Above the "Any step" box, which stays at the panel's foot.
    panel.insertBefore(card, panel.querySelector(".any-step"));
    this.#draw();
    overlays.apiArrival = () => this.#arriving.shift();
    overlays.apiTap = (notification) => post("/opened", { id: notification.id });
    new MutationObserver(() => this.#tellScreen()).observe(home, { attributes: true, attributeFilter: ["hidden"] });
  }

  // The tab shows its device: what the service holds for it so far.
  async deviceShown() {
    this.#tellScreen();
    await this.#load(0);
  }

  // A page of requests older than `before` (0: the newest), with this device's notification list
  // when it is the first page.
  async #load(before) {
    const query = `device=${encodeURIComponent(device.id)}${before ? `&before=${before}` : ""}`;
    const answer = await fetch(`${API}/requests?${query}`)
      .then((response) => (response.ok ? response.json() : null))
      .catch(() => null);
    if (!answer) {
      this.#hint.textContent = `The push service's requests could not be read; reload the tab to try again.`;
      return;
    }
    this.#hint.replaceChildren("POST ", address(`${location.origin}${API}/notifications`), " with app_id ",
      element("code", "push-app-id", `"${answer.appId}"`), " (any REST API key)");
    for (const request of answer.requests) this.#requests.set(request.number, request);
    if (!before) for (const notification of answer.waiting) this.#overlays.listFromApi(notification);
    this.#older.hidden = !answer.more;
    this.#draw(before ? Infinity : REQUESTS_SHOWN);
  }

  // {type: "pushApi", event: "request" | "foreground" | "waiting", request | notification}
  message(message) {
    if (message.event === "request") {
      this.#show(message.request);
    } else if (message.event === "foreground") {
      this.#arriving.push(message.notification);
    } else if (message.event === "waiting") {
      this.#overlays.listFromApi(message.notification);
    }
  }

  #tellScreen() {
    if (device.id) post("/screen", { home: !this.#home.hidden });
  }

  // Every request, newest first, `most` of them. A request that changes later redraws only its own
  // item: the tab is drawing banners at the same time.
  #draw(most = REQUESTS_SHOWN) {
    const newest = [...this.#requests.values()].sort((a, b) => b.number - a.number).slice(0, most);
    this.#list.replaceChildren(...newest.map((request) => this.#item(request)));
    if (newest.length === 0) this.#list.append(element("li", "empty", "No request yet."));
  }

  #show(request) {
    const known = this.#requests.has(request.number);
    this.#requests.set(request.number, request);
    // A tab open for a long run keeps what it can show, not every request ever heard of.
    if (this.#requests.size > REQUESTS_KEPT) this.#requests.delete(Math.min(...this.#requests.keys()));
    const shown = this.#list.querySelector(`li[data-number="${request.number}"]`);
    if (shown) return shown.replaceWith(this.#item(request));
    if (known) return;
    this.#list.querySelector(".empty")?.remove();
    this.#list.prepend(this.#item(request));
    while (this.#list.children.length > REQUESTS_SHOWN) this.#list.lastElementChild.remove();
  }

  #item(request) {
    const item = element("li", `push-api-request ${request.errors.length ? "refused" : ""}`);
    item.dataset.id = request.id;
    item.dataset.number = String(request.number);
    const time = request.time.slice(11, 19);
    item.append(element("div", "push-api-line", `${time} · ${request.targeting ?? "no targeting"}`));
    item.append(element("div", "push-api-outcome", request.outcome));
    if (request.title || request.body) {
      item.append(element("div", "push-api-content", [request.title, request.body].filter(Boolean).join(" — ")));
    }
    const details = element("ul", "push-api-devices");
    for (const error of request.errors) details.append(element("li", "error", error));
    for (const reached of request.recipients) {
      details.append(element("li", "reached", `device ${reached.device}: ${reached.how}`));
    }
    // One line for every reason, with the devices it covers.
    for (const missed of request.notReached) {
      details.append(element("li", "not-reached", `${devicesNamed(missed.devices)} not reached: ${missed.why}`));
    }
    if (request.url) details.append(element("li", "", `launch URL ${request.url}: a tap opens it in the device's browser`));
    if (request.taps > 0) details.append(element("li", "", `tapped on ${request.taps} device${request.taps === 1 ? "" : "s"}`));
    if (request.ignored.length) details.append(element("li", "ignored", `ignored fields: ${request.ignored.join(", ")}`));
    item.append(details);
    return item;
  }
}
