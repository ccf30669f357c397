#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message_generator.hpp>

#include "sim/playground/devices/device_fleet.h"
#include "sim/playground/http/http_responses.h"
#include "sim/playground/http/session_registry.h"
#include "sim/playground/site/playground_files.h"

namespace pushwren::sim::playground {

class PushApi;

// What the playground's server answers from: its devices, its files, its open connections, its
// port and its push API (none until one is given).
struct Playground {
  DeviceFleet& devices;
  const PlaygroundFiles& files;
  SessionRegistry& sessions;
  unsigned short port = 0;
  PushApi* pushApi = nullptr;
};

// A request of the playground's own, read whole, as a route hears it: with the parts its
// pattern holds, a way to answer on its connection (which keeps the connection alive until it
// is used), and a way to take the connection over for good (the tabs' WebSocket).
struct OwnCall {
  const StringRequest& request;
  std::vector<std::string_view> parts;
  std::function<void(boost::beast::http::message_generator)> answer;
  std::function<boost::beast::tcp_stream()> takeOver;
};

// A route under /__pushwren/: its path pattern (http/path_pattern.h), whether it is a file to
// GET (any other method is refused with 405, for every such route alike) or answers every method
// itself, and its handler. The first route whose pattern a path matches answers it.
struct OwnRoute {
  enum class Methods { any, getAndHead };
  std::string_view pattern;
  Methods methods;
  std::function<void(const Playground&, OwnCall&)> handler;
};
using OwnRouteTable = std::vector<OwnRoute>;

// The playground's own routes: its shell page and files, the page client, the manifest, the
// steps, the devices and their sessions, the site's description, the push API, the tabs'
// WebSocket.
const OwnRouteTable& ownRoutes();

// Answers a request whose path starts with /__pushwren/ from the table.
void answerOwnRequest(const Playground& playground, OwnCall call);

}  // namespace pushwren::sim::playground
