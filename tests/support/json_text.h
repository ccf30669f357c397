#pragma once

#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>

namespace pushwren::testing {

// A JSON object written as text in a test: expected answers and event payloads read best as JSON.
inline boost::json::object jsonObject(std::string_view text) { return boost::json::parse(text).as_object(); }

}  // namespace pushwren::testing
