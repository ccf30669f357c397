#pragma once

#include <string>

namespace pushwren::sim::playground {

// A file the playground answers a GET with, as a `serve` step gives it back.
struct ServedFile {
  unsigned status = 200;
  std::string contentType;
  std::string body;
};

}  // namespace pushwren::sim::playground
