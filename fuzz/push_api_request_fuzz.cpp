// Any bytes a backend may send as a create-notification request: no crash, a refusal always says
// why, and the send_after reader takes any text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "sim/playground/push_api/notification_request.h"
#include "sim/playground/push_api/send_after_date.h"
#include "sim/playground/push_api/targeting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pushwren::sim::playground;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = readNotificationRequest(text, "playground-app");
  if (const auto* refused = std::get_if<RequestErrors>(&read)) {
    if (refused->errors.empty()) __builtin_trap();
  } else {
    (void)describeTargeting(std::get<NotificationRequest>(read).targeting);
  }
  (void)readSendAfter(text);
  return 0;
}
