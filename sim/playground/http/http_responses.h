#pragma once

#include <string>
#include <string_view>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/message_generator.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

namespace pushwren::sim::playground {

using StringRequest = boost::beast::http::request<boost::beast::http::string_body>;
using StringResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The headers of every response of the playground itself, whatever its body: no caching, no
// sniffing, `Server: pushwren-playground`.
template <class Body>
void setOwnHeaders(boost::beast::http::response<Body>& response, std::string_view contentType, bool keepAlive) {
  response.set(boost::beast::http::field::server, "pushwren-playground");
  response.set(boost::beast::http::field::content_type, contentType);
  response.set(boost::beast::http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(keepAlive);
}

// The response as the answer to a request made with `method`: a HEAD's carries the GET's
// headers, Content-Length included, and no body.
template <class Body>
boost::beast::http::message_generator withoutBodyForHead(boost::beast::http::response<Body> response,
                                                         boost::beast::http::verb method) {
  if (method == boost::beast::http::verb::head) {
    boost::beast::http::response<boost::beast::http::empty_body> header{std::move(response.base())};
    return header;
  }
  return response;
}

// A response of the playground itself, its headers as setOwnHeaders writes them.
StringResponse ownResponse(boost::beast::http::status status, unsigned version, bool keepAlive,
                           std::string_view contentType, std::string body);

// {"error": why}, for scripts and the shell.
StringResponse errorResponse(boost::beast::http::status status, unsigned version, bool keepAlive, std::string_view why);

// A short page for the web view: a heading and a sentence a person can act on.
StringResponse errorPage(boost::beast::http::status status, unsigned version, bool keepAlive, std::string_view heading,
                         std::string_view text);

std::string htmlEscaped(std::string_view text);

}  // namespace pushwren::sim::playground
