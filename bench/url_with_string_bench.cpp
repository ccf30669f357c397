// urlWithString throughput, a regression guard beside Boost.URL's own reading of the same URL
// once it is encoded.
#include <benchmark/benchmark.h>

#include <string>

#include <boost/url/parse.hpp>

#include "pushwren/plugin/OneSignalV5Utilities.h"

namespace pushwren {
namespace {

// Case 0 is a fixed 80-byte ASCII URL. Any other value repeats a path segment holding non-ASCII
// bytes until the string reaches at least 2048 bytes, cuts it to 2044 and appends "#top", so the
// result is exactly 2048 bytes.
std::string urlOfSize(int which) {
  if (which == 0)
    return "https://news.example.com/articles/2026/12/10/local-weather?ref=push&id=12345#top";  // 80 bytes
  std::string url = "https://news.example.com/articles/";
  while (url.size() < 2048) url += "caf\xC3\xA9 au lait/\xE2\x82\xAC/";
  url.resize(2048 - 4);
  return url + "#top";
}

void BM_UrlWithString(benchmark::State& state) {
  const auto url = urlOfSize(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(OneSignalV5Utilities::urlWithString(url));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * url.size()));
  state.SetLabel(state.range(0) == 0 ? "ascii_80" : "non_ascii_2k");
}

void BM_UrlWithStringFloor(benchmark::State& state) {
  const auto url = urlOfSize(static_cast<int>(state.range(0)));
  // The URL is encoded once, before the loop, so only Boost.URL's parse of that result is timed.
  const auto encoded = OneSignalV5Utilities::urlWithString(url)->absoluteString();
  for (auto _ : state) benchmark::DoNotOptimize(boost::urls::parse_uri_reference(encoded));
  // Bytes are counted from the unencoded URL, as in BM_UrlWithString, so both rows report
  // throughput per byte of the same input.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * url.size()));
  state.SetLabel(state.range(0) == 0 ? "ascii_80" : "non_ascii_2k");
}

// Arg 0 and Arg 1 select the two URLs built by urlOfSize.
BENCHMARK(BM_UrlWithString)->Arg(0)->Arg(1);
BENCHMARK(BM_UrlWithStringFloor)->Arg(0)->Arg(1);

}  // namespace
}  // namespace pushwren
