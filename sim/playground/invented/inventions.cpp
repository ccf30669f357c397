/*
 * Makes ids and times from real randomness and the system clock or, given a seed, from one
 * mt19937_64 seeded by that seed and a hash of the maker's name. uuid and nowMillis each choose
 * their path by whether seeded_ holds an engine.
 */
#include "sim/playground/invented/inventions.h"

#include <charconv>

#include <boost/uuid/uuid_io.hpp>

namespace pushwren::sim::playground {
namespace {

// FNV-1a: the same on every platform and standard library, unlike std::hash.
std::uint64_t nameHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

Inventions::Inventions(std::optional<std::uint64_t> seed, std::string_view maker) {
  // Without a seed, seeded_ stays empty, so uuid uses random_ and nowMillis the system clock.
  if (!seed) return;
  const auto name = nameHash(maker);
  // seed_seq takes 32-bit words, so the seed and the name hash are each split into low and high
  // halves; the same seed and maker always give the same sequence.
  std::seed_seq sequence{static_cast<std::uint32_t>(*seed), static_cast<std::uint32_t>(*seed >> 32),
                         static_cast<std::uint32_t>(name), static_cast<std::uint32_t>(name >> 32)};
  seeded_.emplace(sequence);
}

std::string Inventions::uuid() {
  if (!seeded_) return boost::uuids::to_string(random_());
  boost::uuids::uuid id{};
  for (std::size_t half = 0; half < 2; ++half) {
    // Two 64-bit draws fill the 16 bytes, low byte first; the version and variant bits are then
    // overwritten.
    auto bits = (*seeded_)();
    for (std::size_t i = 0; i < 8; ++i, bits >>= 8) id.data[half * 8 + i] = static_cast<std::uint8_t>(bits);
  }
  id.data[6] = static_cast<std::uint8_t>((id.data[6] & 0x0F) | 0x40);  // version 4
  id.data[8] = static_cast<std::uint8_t>((id.data[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return boost::uuids::to_string(id);
}

std::int64_t Inventions::nowMillis() const {
  using namespace std::chrono;
  if (!seeded_) return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // started_ is set at construction, so seeded time reads kSeededStart when this Inventions is
  // made.
  return kSeededStart + duration_cast<milliseconds>(steady_clock::now() - started_).count();
}

std::optional<std::uint64_t> readSeed(const std::string& text) {
  std::uint64_t seed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // The whole text must be digits: empty text, a sign, trailing characters or a value beyond 64
  // bits give nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

}  // namespace pushwren::sim::playground
