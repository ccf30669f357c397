/*
 * Builds and runs the steps that start a playground device: a built-in host configuration whose
 * tags manifest points at the playground's own port, then an optional configuration file's
 * properties, then a built-in device state for the SDK. runStartSteps applies them in that order
 * through the scenario step table and tells `ran` where each step's trace lines begin. It stops at
 * the first step a handler refuses and names that step's source. readConfigFile supplies the
 * optional object and reports why a path cannot serve.
 */
#include "sim/playground/devices/device_start.h"

#include <ostream>

#include <boost/json/parse.hpp>

#include "pushwren/platform/file_text.h"
#include "sim/scenario/step_fields.h"
#include "sim/scenario/step_table.h"

namespace pushwren::sim::playground {
namespace {

boost::json::object builtInConfig(unsigned short port) {
  return {
      {"oneSignalV5Enabled", true},
      {"oneSignalV5AppId", "playground-app"},
      {"oneSignalV5TagsJsonUrl", "http://127.0.0.1:" + std::to_string(port) + "/__pushwren/manifest.json"},
  };
}

// One in-app message the soft prompt's trigger shows, with a button that asks for push; one the
// demo page's trigger form shows as it stands.
boost::json::object builtInDevice() {
  // The text is fixed, so parsing builds a fresh object on each call and as_object holds as long
  // as the literal stays a JSON object.
  return boost::json::parse(R"({
    "permission": "prompt",
    "inAppMessages": [
      {"id": "soft-prompt", "trigger": ["prompt_ios", "true"],
       "title": "Never miss a story",
       "body": "Allow notifications to hear of breaking news as it happens.",
       "buttons": [{"text": "Allow", "actionId": "allow", "prompt": "push"},
                   {"text": "Not now", "actionId": "later"}]},
      {"id": "level-five", "trigger": ["level", "5"],
       "title": "Level 5 reached",
       "body": "Readers at level 5 get a month of the premium edition free.",
       "buttons": [{"text": "Claim the offer", "actionId": "claim", "url": "https://example.com/offer"},
                   {"text": "Tell me more", "actionId": "more", "closes": false},
                   {"text": "Close"}]}
    ]
  })")
      .as_object();
}

}  // namespace

std::vector<StartStep> startSteps(unsigned short port, const std::optional<boost::json::object>& configFile,
                                  const std::string& configFileName) {
  std::vector<StartStep> steps;
  // Order matters: the file's step comes after the built-in configuration, so its properties are
  // set later; the source string names the step in error messages.
  steps.push_back({{{"do", "config"}, {"set", builtInConfig(port)}}, "built-in configuration"});
  // Without a file there are two steps; with one, three.
  if (configFile) steps.push_back({{{"do", "config"}, {"set", *configFile}}, configFileName});
  steps.push_back({{{"do", "sdk"}, {"set", builtInDevice()}}, "built-in device"});
  return steps;
}

bool runStartSteps(Simulation& sim, const std::vector<StartStep>& steps, std::ostream& err,
                   const std::function<void(const boost::json::object&, std::size_t)>& ran) {
  for (const auto& first : steps) {
    // The trace's size before the step is the index of the step's first trace line, which `ran`
    // receives.
    const auto from = sim.trace().size();
    try {
      // The step's "do" names its handler in the step table, and the handler gets the whole step
      // as its fields.
      findStep(first.step.at("do").as_string())->handler(sim, StepFields(first.step));
    } catch (const StepError& e) {
      // Steps before the refused one have already applied and none after it runs; the message
      // reads like "built-in device: <why>".
      err << first.source << ": " << e.what() << '\n';
      return false;
    }
    // `ran` is optional; an empty function is skipped.
    if (ran) ran(first.step, from);
  }
  return true;
}

std::optional<boost::json::object> readConfigFile(const std::string& path, std::ostream& err) {
  const auto text = readFileText(path);
  if (!text) {
    err << path << ": cannot be read\n";
    return std::nullopt;
  }
  boost::system::error_code ec;
  // The error-code overload reports bad JSON in `ec` instead of throwing.
  const auto value = boost::json::parse(*text, ec);
  if (ec) {
    err << path << ": not JSON: " << ec.message() << '\n';
    return std::nullopt;
  }
  // Arrays and scalars parse but are refused, since the step sets object properties.
  if (!value.is_object()) {
    err << path << ": must be a JSON object of host configuration properties\n";
    return std::nullopt;
  }
  return value.get_object();
}

}  // namespace pushwren::sim::playground
