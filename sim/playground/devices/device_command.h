#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pushwren::sim::playground {

// pushwren-sim device, with the options of kDeviceCommand (sim/command_line/command_table.h).
// One device of the playground in a process of its own, started by `serve`: it reads frames
// (device_frames.h) on kDeviceFramesIn and writes them on kDeviceFramesOut, and what it prints
// on its error output is the device's log. It runs until kDeviceFramesIn ends. With
// --await-relaunch it starts without launching the app: its first steps are the relaunch that
// brings it back after a crash. --help (or -h) prints the options on `out` and exits 0. Exits 2
// when its options or first steps are wrong.
int deviceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pushwren::sim::playground
