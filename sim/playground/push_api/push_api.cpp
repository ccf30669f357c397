#include "sim/playground/push_api/push_api.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include "sim/playground/http/path_pattern.h"
#include "sim/playground/push_api/json_fields.h"

namespace pushwren::sim::playground {
namespace json = boost::json;
namespace http = boost::beast::http;
namespace {

// What became of a foreground notification that was not shown, and what changes it. The panel's
// composer says the same (compose.js).
constexpr std::string_view kForegroundOff =
    "not shown: the host configuration's foreground flag (oneSignalV5ForegroundNotificationsEnabled) is off; "
    "the page turns it on with /enableForegroundNotifications, or switch Foreground on in the device state";
constexpr std::string_view kNoListener =
    "not shown: the plugin has no notificationWillDisplay listener on this device (the plugin is switched off "
    "in the host configuration, or the page has not loaded it yet)";
constexpr std::string_view kNobody = "All included players are not subscribed";
constexpr std::size_t kMostListed = 50;
constexpr std::chrono::milliseconds kPanelDelay{50};
// A refused request is answered, and kept for the panel, with a few short reasons.
constexpr std::size_t kMostErrors = 5;
constexpr std::size_t kLongestError = 300;
constexpr std::size_t kLongestOutcome = 300;
constexpr std::chrono::milliseconds kLatestSchedule{std::int64_t{366} * 24 * 3600 * 1000};

PushApi::Answer errors(unsigned status, std::vector<std::string> texts) {
  return {status, json::serialize(json::object{{"errors", json::array(texts.begin(), texts.end())}})};
}

std::optional<std::string> parameter(const boost::urls::url_view& target, std::string_view name) {
  const auto found = target.params().find(name);
  if (found == target.params().end()) return std::nullopt;
  return std::string((*found).value);
}

std::size_t count(const std::optional<std::string>& text, std::size_t fallback) {
  if (!text) return fallback;
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), number);
  return ec == std::errc() && end == text->data() + text->size() ? number : fallback;
}

// At most `longest` bytes of `text`, cut on a character's first byte.
std::string cut(std::string text, std::size_t longest) {
  if (text.size() <= longest) return text;
  auto at = longest;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.resize(at);
  return text + "…";
}

std::vector<std::string> shortErrors(const std::vector<std::string>& all) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < all.size() && i < kMostErrors; ++i) kept.push_back(cut(all[i], kLongestError));
  if (all.size() > kMostErrors) kept.push_back("... and " + countText(all.size() - kMostErrors) + " more problems");
  return kept;
}

// What a device's refusal says, from its {"error": ...} body.
std::string refusalText(const StepAnswer& answer) {
  boost::system::error_code ec;
  const auto parsed = json::parse(answer.body, ec);
  const auto* error = !ec && parsed.is_object() ? parsed.get_object().if_contains("error") : nullptr;
  return cut(error && error->is_string() ? std::string(error->get_string()) : answer.body, kLongestOutcome);
}

// What became of a foreground notification, from the lines its step made.
std::string foregroundOutcome(const StepAnswer& answer) {
  if (answer.status != 200) return "failed on the device: " + answer.body;
  if (answer.body.find(R"(["notification.display"])") != std::string::npos) return "shown as a banner";
  // The plugin prevents a foreground notification for one reason only: the host configuration's
  // foreground flag is off, as it is on every device until its page turns it on.
  if (answer.body.find(R"(["event.preventDefault"])") != std::string::npos) return std::string(kForegroundOff);
  return std::string(kNoListener);
}

}  // namespace

PushApi::PushApi(boost::asio::io_context& io, DeviceFleet& fleet, std::string appId, Clock clock,
                 std::optional<std::uint64_t> seed)
    : io_(io),
      fleet_(fleet),
      appId_(std::move(appId)),
      clock_(std::move(clock)),
      delivery_(fleet, [this](std::uint64_t number, const std::string& device,
                              const StepAnswer& answer) { answered(number, device, answer); }),
      inventions_(seed, "push api"),
      panelTimer_(io) {
  if (!clock_) clock_ = [this] { return inventions_.nowMillis(); };
  fleet_.onRecord([this](const std::string& device, const std::string& record) { records_.update(device, record); });
}

PushApi::~PushApi() { fleet_.onRecord(nullptr); }

// The push API's routes, the first pattern that matches a path answering it (http/path_pattern.h);
// a path's other methods are refused with 405. `appOnly`: the request must name this
// playground's app with ?app_id=.
const std::vector<PushApi::Route>& PushApi::routes() {
  using http::verb;
  const auto notFound = [](std::string_view id) {
    return errors(404, {"Could not find notification with id \"" + cut(std::string(id), kLongestError) + "\""});
  };
  static const std::vector<Route> table{
      {verb::get, "/notifications", true,
       [](PushApi& api, const Call& call) {
         const auto limit = std::min(count(parameter(call.target, "limit"), kMostListed), kMostListed);
         call.answer({200, json::serialize(providerList(api.store_, api.appId_, limit,
                                                        count(parameter(call.target, "offset"), 0)))});
       }},
      {verb::post, "/notifications", false, [](PushApi& api, const Call& call) { api.create(call.body, call.answer); }},
      {verb::get, "/notifications/{id}/devices", true,
       [notFound](PushApi& api, const Call& call) {
         const auto* found = api.store_.find(std::string(call.parts[0]));
         call.answer(found ? Answer{200, json::serialize(devicesView(*found))} : notFound(call.parts[0]));
       }},
      {verb::get, "/notifications/{id}", true,
       [notFound](PushApi& api, const Call& call) {
         const auto* found = api.store_.find(std::string(call.parts[0]));
         call.answer(found ? Answer{200, json::serialize(providerView(*found, api.appId_))} : notFound(call.parts[0]));
       }},
      {verb::delete_, "/notifications/{id}", true,
       [](PushApi& api, const Call& call) { call.answer(api.cancel(std::string(call.parts[0]))); }},
      {verb::get, "/apps/{app}/users/by/external_id/{id}", false,
       [](PushApi& api, const Call& call) {
         if (call.parts[0] != api.appId_) {
           return call.answer(errors(400, {"app " + cut(std::string(call.parts[0]), kLongestError) +
                                           " is not this playground's: use \"" + api.appId_ + "\""}));
         }
         call.answer(api.user(std::string(call.parts[1])));
       }},
      {verb::get, "/requests", false,
       [](PushApi& api, const Call& call) {
         call.answer(api.panelAnswer(call.device, count(parameter(call.target, "before"), 0)));
       }},
      {verb::post, "/screen", false,
       [](PushApi& api, const Call& call) { api.screen(call.device, call.body, call.answer); }},
      {verb::post, "/opened", false,
       [](PushApi& api, const Call& call) { api.opened(call.device, call.body, call.answer); }},
  };
  return table;
}

void PushApi::handle(http::verb method, std::string_view target, const std::string& body,
                     std::function<void(Answer)> answer) {
  const auto parsed = boost::urls::parse_origin_form(target.empty() ? "/" : target);
  if (!parsed) return answer(errors(400, {"not a path: " + cut(std::string(target), kLongestError)}));
  std::string path = parsed->path();
  if (path.starts_with("/api/v1/")) path.erase(0, std::string_view("/api/v1").size());
  const auto shownPath = cut(path, kLongestError);

  const Route* first = nullptr;
  std::optional<std::vector<std::string_view>> parts;
  for (const auto& route : routes()) {
    if ((parts = matchPath(route.pattern, path))) {
      first = &route;
      break;
    }
  }
  if (!first) {
    return answer(errors(404, {std::string(kPrefix) + shownPath + " is not part of the push API: POST " +
                               std::string(kPrefix) + "/notifications sends one"}));
  }
  std::string allowed;
  for (const auto& route : routes()) {
    if (route.pattern != first->pattern) continue;
    if (route.method == method) {
      if (route.appOnly && parameter(*parsed, "app_id") != appId_) {
        return answer(errors(400, {"app_id must be this playground's: \"" + appId_ + "\""}));
      }
      return route.handler(
          *this, {*parsed, std::move(*parts), body, std::move(answer), parameter(*parsed, "device").value_or("")});
    }
    allowed += (allowed.empty() ? "" : " and ") + std::string(http::to_string(route.method));
  }
  answer(errors(405, {std::string(kPrefix) + shownPath + " answers " + allowed + " only"}));
}

void PushApi::create(const std::string& body, const std::function<void(Answer)>& answer) {
  auto read = readNotificationRequest(body, appId_);
  ApiRequest request;
  request.receivedAt = clock_();
  if (auto* refused = std::get_if<RequestErrors>(&read)) {
    // The panel shows why, in a few words; nothing of the request itself is kept.
    request.errors = shortErrors(refused->errors);
    auto texts = request.errors;
    showInPanel(store_.add(std::move(request)));
    return answer(errors(400, std::move(texts)));
  }
  request.request = std::move(std::get<NotificationRequest>(read));
  request.id = inventions_.uuid();
  const auto sendAfter = request.request->sendAfter;
  if (sendAfter && *sendAfter * 1000 > request.receivedAt) {
    if (*sendAfter * 1000 - request.receivedAt > kLatestSchedule.count()) {
      return answer(errors(400, {"send_after is more than a year away"}));
    }
    request.scheduled = true;
    if (const auto full = store_.roomToSchedule(approximateBytes(request))) return answer(errors(400, {*full}));
    auto& stored = store_.add(std::move(request));
    schedule(stored.number, *sendAfter * 1000);
    showInPanel(stored);
    return answer({200, json::serialize(json::object{{"id", stored.id}, {"external_id", nullptr}})});
  }
  const auto id = sendOut(store_.add(std::move(request)).number);
  if (id.empty()) return answer({200, json::serialize(json::object{{"id", ""}, {"errors", json::array{kNobody}}})});
  answer({200, json::serialize(json::object{{"id", id}, {"external_id", nullptr}})});
}

void PushApi::schedule(std::uint64_t number, std::int64_t atMillis) {
  auto timer = std::make_unique<boost::asio::steady_timer>(io_);
  timer->expires_after(std::chrono::milliseconds(std::max<std::int64_t>(atMillis - clock_(), 0)));
  timer->async_wait([this, number](boost::system::error_code ec) {
    if (ec) return;
    scheduled_.erase(number);
    sendOut(number);
  });
  scheduled_[number] = std::move(timer);
}

// Targets the devices' records as they are now and sends it on its way; returns its id, empty
// when it reached nobody.
std::string PushApi::sendOut(std::uint64_t number) {
  auto* request = store_.byNumber(number);
  if (!request) return {};
  const auto records = records_.current(fleet_.deviceViews());
  request->reach = reachOf(request->request->targeting, appId_, records);
  const bool wasScheduled = std::exchange(request->scheduled, false);
  request->completedAt = clock_() / 1000;
  delivery_.deliver(*request, records, clock_() / 1000);
  // The provider makes no notification of a request sent right away that reaches nobody; one
  // scheduled earlier keeps the id it was given.
  if (request->delivered.empty() && !wasScheduled) request->id.clear();
  auto id = request->id;
  showInPanel(*request);
  // Its reasons and deliveries count from now on; room may be made for them.
  store_.changed(*request);
  return id;
}

void PushApi::answered(std::uint64_t number, const std::string& device, const StepAnswer& answer) {
  auto* request = store_.byNumber(number);
  if (!request) return;
  auto& delivery = request->delivered[device];
  if (neverArrived(answer)) {
    delivery.state = DeviceDelivery::State::failed;
    delivery.how = "failed: " + refusalText(answer);
  } else {
    delivery.state = DeviceDelivery::State::delivered;
    delivery.how = cut(foregroundOutcome(answer), kLongestOutcome);
    delivery.deliveredAt = clock_() / 1000;
  }
  showInPanel(*request);
}

PushApi::Answer PushApi::cancel(const std::string& id) {
  auto* request = store_.find(id);
  if (!request) return errors(404, {"Could not find notification with id \"" + cut(id, kLongestError) + "\""});
  if (!request->scheduled) {
    return errors(400, {request->canceled ? "Notification has already been canceled"
                                          : "Notification has already been sent to all recipients"});
  }
  scheduled_.erase(request->number);
  request->scheduled = false;
  request->canceled = true;
  showInPanel(*request);
  return {200, json::serialize(json::object{{"success", true}})};
}

PushApi::Answer PushApi::user(const std::string& externalId) {
  records_.current(fleet_.deviceViews());
  const auto found = records_.withExternalId(externalId);
  if (found.empty()) {
    return errors(
        404, {"User not found: no device has logged in as external id \"" + cut(externalId, kLongestError) + "\""});
  }
  return {200, json::serialize(userView(externalId, found))};
}

void PushApi::screen(const std::string& device, const std::string& body, const std::function<void(Answer)>& answer) {
  boost::system::error_code ec;
  const auto parsed = json::parse(body, ec);
  const auto* home = !ec && parsed.is_object() ? parsed.get_object().if_contains("home") : nullptr;
  if (!home || !home->is_bool() || device.empty()) {
    return answer(errors(400, {"POST /screen?device=ID takes {\"home\": true or false}"}));
  }
  auto* phone = fleet_.phone(device);
  if (!phone) return answer(errors(404, {"no device \"" + cut(device, kLongestError) + "\""}));
  phone->homeScreen = home->get_bool();
  answer({200, "{}"});
}

void PushApi::opened(const std::string& device, const std::string& body, std::function<void(Answer)> answer) {
  boost::system::error_code ec;
  const auto parsed = json::parse(body, ec);
  const auto id = !ec && parsed.is_object() ? textField(parsed.get_object(), "id") : std::nullopt;
  if (!id || device.empty()) return answer(errors(400, {"POST /opened?device=ID takes {\"id\": a notification's id}"}));
  auto* request = store_.find(*id);
  if (!request) return answer(errors(404, {"Could not find notification with id \"" + cut(*id, kLongestError) + "\""}));
  if (auto* phone = fleet_.phone(device)) phone->remove(*id);
  if (const auto delivery = request->delivered.find(device); delivery != request->delivered.end()) {
    if (!delivery->second.openedAt) delivery->second.openedAt = clock_() / 1000;
  }
  showInPanel(*request);
  // The app hears of the tap; its launch URL is the SDK's to open, in the phone's browser, which
  // the playground does not have: the tab says where the phone would go.
  if (const auto& url = request->request->url) {
    fleet_.tellTab(device, json::serialize(json::object{
                               {"type", "notice"},
                               {"text", "The notification's launch URL opens in the device's browser: " + *url}}));
  }

  const auto relay = [answer = std::move(answer)](StepAnswer result) {
    answer({result.status, std::move(result.body)});
  };
  const auto views = fleet_.deviceViews();
  const auto view = std::find_if(views.begin(), views.end(), [&](const auto& each) { return each.id == device; });
  if (view != views.end() && view->crash) {
    // The app's process has ended: the tap starts it again, from this notification.
    json::object relaunch{{"do", "relaunch"}};
    relaunch["notification"] = request->request->data ? *request->request->data : json::object();
    return fleet_.applySteps(device, json::serialize(relaunch), "phone", relay);
  }
  // A person tapped it on the phone: the step is the phone's, not the backend's.
  fleet_.applyStepsToRunning(device, json::serialize(notificationStep("notificationClick", *request)), "phone", relay);
}

// Newest first, from before `before` (0: the newest), as many as fit in kLargestPage with the
// device's notification list.
PushApi::Answer PushApi::panelAnswer(const std::string& device, std::uint64_t before) {
  json::array waiting;
  std::size_t used = 1024;
  if (const auto* phone = fleet_.phone(device)) {
    for (const auto& each : phone->listed()) {
      used += json::serialize(each).size() + 1;
      waiting.push_back(each);
    }
  }
  json::array requests;
  bool more = false;
  // NOLINTNEXTLINE(modernize-loop-convert): clang 14 cannot read libstdc++ 12's views
  for (auto each = store_.all().rbegin(); each != store_.all().rend(); ++each) {
    if (before != 0 && each->number >= before) continue;
    auto view = panelView(*each);
    const auto size = json::serialize(view).size() + 1;
    if (used + size > kLargestPage || requests.size() >= kMostListed) {
      more = true;
      break;
    }
    used += size;
    requests.push_back(std::move(view));
  }
  return {200,
          json::serialize(json::object{
              {"appId", appId_}, {"requests", std::move(requests)}, {"more", more}, {"waiting", std::move(waiting)}})};
}

// The tabs hear of a request's changes together, a moment later, and of a request going out only
// once every device it went to has it: a request to 16 devices changes 16 times as they answer,
// and each tab is drawing its banner meanwhile. Every device answers in the end (or its process
// is let go, which answers too), and its answer brings the request back here.
void PushApi::showInPanel(const ApiRequest& request) {
  const bool armed = !panelChanges_.empty();
  panelChanges_.insert(request.number);
  if (armed) return;
  panelTimer_.expires_after(kPanelDelay);
  panelTimer_.async_wait([this](boost::system::error_code ec) {
    if (ec) return;
    for (const auto number : std::exchange(panelChanges_, {})) {
      const auto* changed = store_.byNumber(number);
      if (!changed || deliveriesOnTheirWay(*changed) > 0) continue;
      fleet_.tellEveryTab(
          json::serialize(json::object{{"type", "pushApi"}, {"event", "request"}, {"request", panelView(*changed)}}));
    }
  });
}

}  // namespace pushwren::sim::playground
