#pragma once

#include <string>

#include "sim/command_line/command_arguments.h"

namespace pushwren::sim {

// pushwren-sim's commands, each with its options and the words of its help: what each command
// reads and what its help and its refusals show come from here.
extern const CommandEntry kRunCommand;
extern const CommandEntry kServeCommand;
extern const CommandEntry kStepsCommand;
// One device of the playground, started by serve; not for people, so not in the program's usage.
extern const CommandEntry kDeviceCommand;

// The program's usage: one synopsis a line, of each command for people.
std::string programUsage();

}  // namespace pushwren::sim
