#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <boost/uuid/random_generator.hpp>

namespace pushwren::sim::playground {

// What the playground makes up itself: a device's push subscription id, a notification's id, the
// time a request came. Random ids and the system clock by default. Under `serve --seed N` every
// one of them comes from N and from who invents it (`maker`: "push api", "device 2 life 1"), so
// the same flow run twice invents the same ids, whichever devices start first; the clock then
// starts at kSeededStart and goes on with real time, so what is scheduled still waits as long.
class Inventions {
 public:
  // 2026-01-01T00:00:00Z in Unix milliseconds.
  static constexpr std::int64_t kSeededStart = 1'767'225'600'000;

  Inventions(std::optional<std::uint64_t> seed, std::string_view maker);

  // A version 4 UUID, lower case with dashes.
  std::string uuid();
  // Unix milliseconds.
  std::int64_t nowMillis() const;

 private:
  std::optional<std::mt19937_64> seeded_;
  boost::uuids::random_generator random_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// A `--seed` option's value, or nothing when it is not a whole number.
std::optional<std::uint64_t> readSeed(const std::string& text);

}  // namespace pushwren::sim::playground
