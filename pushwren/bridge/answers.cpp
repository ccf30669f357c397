/*
 * Builds the JSON maps answered to a page: success, success with "tags", or failure with an
 * "error" message. It sends one to the callback named in the request.
 */
#include "pushwren/bridge/answers.h"

namespace pushwren::bridge {

boost::json::object successAnswer() { return {{"success", true}}; }

boost::json::object tagsAnswer(boost::json::object tags) { return {{"success", true}, {"tags", std::move(tags)}}; }

boost::json::object failureAnswer(std::string_view message) { return {{"success", false}, {"error", message}}; }

CallbackName callbackEntry(const boost::json::object& data) {
  if (const auto* callback = data.if_contains("callback")) return *callback;
  return std::nullopt;
}

void sendAnswer(const BridgeRequest& request, const boost::json::object& answer) {
  // A request without a runner gets no answer; the callback is the request's "callback" entry, or
  // absent.
  if (request.runner) request.runner->runJavascriptWithCallback(callbackEntry(request.data), answer);
}

}  // namespace pushwren::bridge
