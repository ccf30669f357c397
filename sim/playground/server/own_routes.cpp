/*
 * Routes requests under /__pushwren/. answerOwnRequest walks the table in order and takes the
 * first pattern that matches. It refuses any method other than GET or HEAD on the file routes with
 * a 405 and an Allow field, then hands the call, with its pattern parts, to the route's handler.
 * Handlers answer through call.answer, either at once or from a device-fleet or push-API callback.
 * Such callbacks capture a copy of answer together with the version and keep-alive by value,
 * because the request is not kept once the handler returns. Posting steps, push-API calls other
 * than GET and the tabs' WebSocket must pass originAllowed first.
 */
#include "sim/playground/server/own_routes.h"

#include <memory>
#include <optional>
#include <string>

#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include "sim/playground/devices/session_file.h"
#include "sim/playground/http/path_pattern.h"
#include "sim/playground/http/request_fields.h"
#include "sim/playground/push_api/push_api.h"
#include "sim/playground/server/origin_policy.h"
#include "sim/playground/server/websocket_session.h"

namespace pushwren::sim::playground {
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// The shell runs only its own scripts: no inline script, no eval, no javascript: URLs. The web
// view shows the site, which is served from this same origin; nothing else may frame the shell.
constexpr std::string_view kShellSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-src 'self'; frame-ancestors 'self'; object-src 'none'; base-uri 'none'; form-action 'self'";

// A query parameter of the request, if it names it.
std::optional<std::string> parameterOf(const http::request_header<>& request, std::string_view name) {
  // A target that is not in origin form gives no parameters at all.
  const auto target = boost::urls::parse_origin_form(targetOf(request));
  if (!target) return std::nullopt;
  // When a name repeats, find returns its first occurrence, so that one counts.
  const auto found = target->params().find(name);
  if (found == target->params().end()) return std::nullopt;
  return std::string((*found).value);
}

// Who sent steps: the shell is a page and names its origin, a script sends none; the shell says
// which of its parts sent them with ?by=phone (a touch on the phone), else it is the panel.
std::string stepsSource(const StringRequest& request) {
  // A request without an Origin field counts as a script's.
  if (!fieldOf(request, http::field::origin)) return "script";
  // For example, ?by=phone gives "phone"; ?by=tablet, or no by at all, gives "panel".
  return parameterOf(request, "by") == "phone" ? "phone" : "panel";
}

void refuseMethod(OwnCall& call, std::string_view why, std::string_view allowed) {
  auto response =
      errorResponse(http::status::method_not_allowed, call.request.version(), call.request.keep_alive(), why);
  // A 405 lists the methods the path does take in its Allow field.
  response.set(http::field::allow, allowed);
  call.answer(std::move(response));
}

void ownFile(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  // The path is looked up among the playground's own files; an unknown one gets a 404.
  auto file = playgroundFile(playground.files, pathOf(request));
  if (!file)
    return call.answer(errorResponse(http::status::not_found, request.version(), request.keep_alive(), "not found"));
  auto response =
      ownResponse(http::status::ok, request.version(), request.keep_alive(), file->contentType, std::move(file->body));
  // Every own file carries the shell's policy, not only the shell page.
  response.set("Content-Security-Policy", kShellSecurityPolicy);
  // For HEAD the body is dropped; the rest of the answer stays the same.
  call.answer(withoutBodyForHead(std::move(response), request.method()));
}

bool getOrHead(http::verb method) { return method == http::verb::get || method == http::verb::head; }

void tabSocket(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  // A plain request to the socket's path gets a 400 instead of a file.
  if (!beast::websocket::is_upgrade(request)) {
    return call.answer(errorResponse(http::status::bad_request, request.version(), request.keep_alive(),
                                     "/__pushwren/ws is the tabs' WebSocket"));
  }
  // A foreign origin gets a 403 and the connection closes.
  if (!originAllowed(fieldOf(request, http::field::origin), playground.port)) {
    return call.answer(errorResponse(http::status::forbidden, request.version(), false,
                                     "WebSocket refused: not the playground's origin"));
  }
  // takeOver moves the stream out of the HTTP session, so call.answer must not be used after this.
  // ?device= names the device the tab asks for, or nothing.
  const auto session =
      std::make_shared<WebSocketSession>(call.takeOver(), playground.devices, parameterOf(request, "device"));
  // Registered, so a server stop closes the tab as well.
  playground.sessions.add(session);
  session->accept(request);
}

// A backend's call to the push service, or the shell's: pages of other origins are refused as
// for /steps, since a send reaches the devices.
void pushApiCall(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  // Without a push API, these paths behave like any other own file: GET and HEAD only, looked up
  // by path.
  if (!playground.pushApi) {
    if (!getOrHead(request.method())) return refuseMethod(call, "only GET and HEAD are served here", "GET, HEAD");
    return ownFile(playground, call);
  }
  // GET needs no origin check; every other method must come from an allowed origin, and a refusal
  // is JSON in the API's error shape.
  if (request.method() != http::verb::get && !originAllowed(fieldOf(request, http::field::origin), playground.port)) {
    return call.answer(ownResponse(http::status::forbidden, request.version(), request.keep_alive(), "application/json",
                                   R"({"errors":["refused: not the playground's origin"]})"));
  }
  // The API gets the target after PushApi::kPrefix, query included, since the target rather than
  // the path is cut.
  playground.pushApi->handle(
      request.method(), targetOf(request).substr(PushApi::kPrefix.size()), request.body(),
      [answer = call.answer, version = request.version(), keepAlive = request.keep_alive()](PushApi::Answer result) {
        // The API's numeric status becomes the HTTP status as it is.
        answer(ownResponse(static_cast<http::status>(result.status), version, keepAlive, "application/json",
                           std::move(result.body)));
      });
}

void steps(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  // Listing the steps needs no origin check; only POST reaches the devices.
  if (request.method() == http::verb::get) {
    return call.answer(
        ownResponse(http::status::ok, request.version(), request.keep_alive(), "application/json", stepListAnswer()));
  }
  if (request.method() != http::verb::post) {
    return refuseMethod(call, "POST steps to /__pushwren/steps, or GET the list of steps", "GET, POST");
  }
  if (!originAllowed(fieldOf(request, http::field::origin), playground.port)) {
    return call.answer(errorResponse(http::status::forbidden, request.version(), request.keep_alive(),
                                     "step refused: not the playground's origin"));
  }
  // A missing ?device= is passed as nullopt, and the fleet decides which device that means. The
  // answer comes back asynchronously.
  playground.devices.applySteps(
      parameterOf(request, "device"), request.body(), stepsSource(request),
      [answer = call.answer, version = request.version(), keepAlive = request.keep_alive()](StepAnswer result) {
        answer(ownResponse(static_cast<http::status>(result.status), version, keepAlive, "application/json",
                           std::move(result.body)));
      });
}

void deviceList(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  call.answer(withoutBodyForHead(ownResponse(http::status::ok, request.version(), request.keep_alive(),
                                             "application/json", playground.devices.deviceList()),
                                 request.method()));
}

// /__pushwren/devices/ID/session.jsonl and .../session.trace: the device's session so far.
void sessionFile(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  // The only part is {rest}, for example "ID/session.jsonl"; sessionFileNamed splits it into a
  // device and a kind.
  const auto named = sessionFileNamed(call.parts.front());
  if (!named) {
    return call.answer(errorResponse(http::status::not_found, request.version(), request.keep_alive(),
                                     "a device serves session.jsonl (its steps) and session.trace (its trace)"));
  }
  playground.devices.session(
      named->device, named->kind,
      [answer = call.answer, kind = named->kind, version = request.version(), keepAlive = request.keep_alive(),
       method = request.method()](StepAnswer refusal, std::optional<SessionSlice> slice) {
        // Without a slice, the fleet's refusal is sent with its own status and body.
        if (!slice) {
          return answer(ownResponse(static_cast<http::status>(refusal.status), version, keepAlive, "application/json",
                                    std::move(refusal.body)));
        }
        answer(sessionFileAnswer(*slice, kind, version, keepAlive, method));
      });
}

void siteDescriptionFile(const Playground& playground, OwnCall& call) {
  const auto& request = call.request;
  // The site's description is built from the configured site on every request.
  call.answer(ownResponse(http::status::ok, request.version(), request.keep_alive(), "application/json",
                          boost::json::serialize(siteDescription(playground.files.site))));
}

}  // namespace

const OwnRouteTable& ownRoutes() {
  using Methods = OwnRoute::Methods;
  // Order matters: the catch-all "/__pushwren/{file}" comes last, so every named route before it
  // wins. The API appears both bare and with {rest}. The table is built once.
  static const OwnRouteTable table{
      {"/__pushwren/ws", Methods::any, tabSocket},
      {"/__pushwren/api", Methods::any, pushApiCall},
      {"/__pushwren/api/{rest}", Methods::any, pushApiCall},
      {"/__pushwren/steps", Methods::any, steps},
      {"/__pushwren/devices", Methods::getAndHead, deviceList},
      {"/__pushwren/devices/{rest}", Methods::getAndHead, sessionFile},
      {"/__pushwren/site.json", Methods::getAndHead, siteDescriptionFile},
      {"/__pushwren/{file}", Methods::getAndHead, ownFile},
  };
  return table;
}

void answerOwnRequest(const Playground& playground, OwnCall call) {
  const auto path = pathOf(call.request);
  for (const auto& route : ownRoutes()) {
    auto parts = matchPath(route.pattern, path);
    if (!parts) continue;
    // A file route refuses other methods here, before its handler runs.
    if (route.methods == OwnRoute::Methods::getAndHead && !getOrHead(call.request.method())) {
      return refuseMethod(call, "only GET and HEAD are served here", "GET, HEAD");
    }
    call.parts = std::move(*parts);
    return route.handler(playground, call);
  }
  // A path that no pattern matches gets a 404.
  call.answer(errorResponse(http::status::not_found, call.request.version(), call.request.keep_alive(), "not found"));
}

}  // namespace pushwren::sim::playground
