#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace pushwren::sim::playground {

// The rest of an answer from the site's server read whole, its header already read: an HTML page
// the page client is added to, or a refused upgrade's answer passed on. The body is held in
// memory, so it is bounded.
class WholeAnswer {
 public:
  using Answer = boost::beast::http::response<boost::beast::http::string_body>;
  // How a failure names what was being read: "its page" did not arrive, was cut short; and what
  // going over the limit means, "its HTML document is over 32 MB".
  struct Words {
    std::string_view what;
    std::string_view overLimit;
  };

  // Reads the body after `header` from `upstream`, at most `largest` bytes, within `within`.
  // `arrived` hears the answer; `failed` hears what to tell the browser instead: 502 for an
  // answer over the limit or cut short, 504 for one that did not arrive in time.
  void read(boost::beast::tcp_stream& upstream, boost::beast::flat_buffer& buffer,
            boost::beast::http::response_parser<boost::beast::http::empty_body>&& header, std::uint64_t largest,
            std::chrono::milliseconds within, Words words, std::function<void(Answer)> arrived,
            std::function<void(boost::beast::http::status, const std::string& why)> failed);

 private:
  std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> parser_;
};

}  // namespace pushwren::sim::playground
