// Steps that shape the runner's own HTTP server.
#include <boost/json/serialize.hpp>

#include "sim/scenario/simulation.h"

namespace pushwren::sim {
namespace {

// Builds the response from the step's fields, checking each in turn. The finished response is then
// checked once more by unservable, which reports a problem with the whole.
ServedResponse servedResponse(const StepFields& step) {
  ServedResponse response;
  if (const auto status = step.optionalInteger("status")) {
    // The range leaves out 1xx statuses. For example, 204 passes, while 150 or 1000 fails.
    if (*status < 200 || *status > 999) wrongKind("status", "a final HTTP status from 200 to 999");
    response.status = static_cast<int>(*status);
  }
  const auto* json = step.find("json");
  if (json != nullptr && step.find("body") != nullptr) throw StepError(R"(give either "body" or "json", not both)");
  if (json != nullptr) {
    // JSON is serialized and given a Content-Type header before the "headers" field is read. A
    // Content-Type there is appended after it, not put in its place.
    response.body = boost::json::serialize(*json);
    response.headers.emplace_back("Content-Type", "application/json");
  } else if (const auto body = step.optionalString("body")) {
    response.body = *body;
  }
  if (const auto headers = step.optionalObject("headers")) {
    for (const auto& [name, value] : *headers) {
      if (!value.is_string()) wrongKind("headers", "a map of header names to strings");
      response.headers.emplace_back(std::string(name), std::string(value.get_string()));
    }
  }
  if (const auto delay = step.optionalInteger("delayMs")) {
    // The delay must lie from 0 through kLongestDelay in milliseconds.
    if (*delay < 0 || *delay > kLongestDelay.count()) {
      wrongKind("delayMs", "an integer from 0 to " + std::to_string(kLongestDelay.count()));
    }
    response.delay = std::chrono::milliseconds(*delay);
  }
  // drop and hold count as false when absent.
  response.drop = step.optionalBoolean("drop").value_or(false);
  response.hold = step.optionalBoolean("hold").value_or(false);
  if (const auto problem = unservable(response)) throw StepError("cannot serve this: " + *problem);
  return response;
}

void serve(Simulation& sim, const StepFields& step) {
  auto path = step.string("path");
  // The path must begin with "/". For example, "tags.json" is rejected, while "/tags.json" passes.
  if (path.empty() || path.front() != '/') wrongKind("path", "a path that begins with \"/\"");
  sim.server().serve(path, servedResponse(step));
}

// Answers the requests held for that path.
void release(Simulation& sim, const StepFields& step) { sim.server().release(step.string("path")); }

}  // namespace

// In each field entry, a trailing true marks the field as optional.
void addServerSteps(StepTable& table) {
  table.push_back({"serve",
                   {{"path", "string"},
                    {"status", "integer", true},
                    {"body", "string", true},
                    {"json", "any JSON value", true},
                    {"headers", "map", true},
                    {"delayMs", "integer", true},
                    {"drop", "boolean", true},
                    {"hold", "boolean", true}},
                   "the runner's own HTTP server answers GET path so from now on",
                   serve});
  table.push_back({"release", {{"path", "string"}}, "the requests held for path are answered now, as served", release});
}

}  // namespace pushwren::sim
