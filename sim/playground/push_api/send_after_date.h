#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pushwren::sim::playground {

// A time as a create-notification request's send_after gives it: "2026-12-11T09:30:00Z",
// "2026-12-11 09:30:00 GMT+0100", an offset such as "+01:00", or no zone (UTC); seconds and their
// fraction may be left out, and spaces around the parts are allowed. Unix seconds, or nothing when
// the text is not such a time. Read in one pass, so any length of text costs no more than its size.
std::optional<std::int64_t> readSendAfter(std::string_view text);

}  // namespace pushwren::sim::playground
