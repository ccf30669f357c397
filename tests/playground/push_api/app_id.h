#pragma once

#include <string_view>

namespace pushwren::sim::playground {

// The app id the push API's tests send for, and their devices' app has.
inline constexpr std::string_view kApp = "playground-app";

}  // namespace pushwren::sim::playground
