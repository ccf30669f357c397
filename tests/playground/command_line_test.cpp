// pushwren-sim as a person meets it: help on the standard output with exit 0, for the program
// and each command, and a refusal that says what to do instead.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/playground/built_files.h"

namespace {

// status stays -1 when popen fails or the program does not exit normally, a value no test expects;
// out is the standard output and err the standard error.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// popen gives one pipe, for the standard output only, so the standard error goes to a temporary
// file that is read once pclose has waited for the program. The executable and file paths are
// single-quoted, while args is left bare so that the shell splits it into words. Input from
// /dev/null makes a program that reads see an end at once instead of waiting.
Ran runSim(const std::string& args) {
  const auto errFile = ::testing::TempDir() + "pushwren-command-line.err";
  const auto command =
      "'" + pushwren::sim::playground::testSimExecutable() + "' " + args + " 2>'" + errFile + "' </dev/null";
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return ran;
  std::array<char, 4096> chunk{};
  for (std::size_t read; (read = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
    ran.out.append(chunk.data(), read);
  const int status = pclose(pipe);
  // A program ended by a signal has no exit status, so it reads as -1.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ostringstream err;
  err << std::ifstream(errFile).rdbuf();
  ran.err = err.str();
  // Removed so that no file is left behind in the temporary folder.
  std::remove(errFile.c_str());
  return ran;
}

struct Help {
  const char* args;
  const char* starts;  // the first words of the help
};

class CommandLineHelp : public ::testing::TestWithParam<Help> {};

// The standard error text is shown only when the status is wrong, to tell why.
TEST_P(CommandLineHelp, IsPrintedOnTheOutputWithExitZero) {
  const auto ran = runSim(GetParam().args);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(ran.out.starts_with(GetParam().starts)) << ran.out;
  EXPECT_EQ(ran.err, "");
}

// Entries ending in "\n\n" pin the whole first line and the blank line after it, where the others
// match only its start. "run scenario.jsonl --help" shows that --help still gives help after a
// file.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineHelp,
                         ::testing::Values(Help{"--help", "usage: pushwren-sim run FILE"},
                                           Help{"-h", "usage: pushwren-sim run FILE"},
                                           Help{"help", "usage: pushwren-sim run FILE"},
                                           Help{"run --help", "usage: pushwren-sim run FILE [--expect TRACE]\n\n"},
                                           Help{"run scenario.jsonl --help", "usage: pushwren-sim run FILE"},
                                           Help{"serve --help", "usage: pushwren-sim serve [--port N]"},
                                           Help{"serve -h", "usage: pushwren-sim serve [--port N]"},
                                           Help{"steps --help", "usage: pushwren-sim steps\n\n"}));

// Each command must be named at the start of an indented line of the program's help.
TEST(CommandLineHelp, NamesEveryCommandAndHowToLearnMore) {
  const auto ran = runSim("--help");
  for (const auto* part : {"\n  run FILE", "\n  serve [OPTIONS]", "\n  steps ", "pushwren-sim COMMAND --help"}) {
    EXPECT_NE(ran.out.find(part), std::string::npos) << part;
  }
}

struct Refusal {
  const char* args;
  const char* says;
};

class CommandLineRefuses : public ::testing::TestWithParam<Refusal> {};

// Each refusal must exit with 2, name its fault on the standard error, point to --help, and write
// nothing on the standard output.
TEST_P(CommandLineRefuses, WithExitTwoWhatIsWrongAndWhereHelpIs) {
  const auto ran = runSim(GetParam().args);
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find(GetParam().says), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("`pushwren-sim --help` tells more"), std::string::npos) << ran.err;
  EXPECT_EQ(ran.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefuses,
    ::testing::Values(Refusal{"", "pushwren-sim: name a command"},
                      Refusal{"frobnicate", "unknown command frobnicate; the commands are run, serve and steps"},
                      Refusal{"run", "name the scenario file to run"},
                      Refusal{"run --expect t.trace", "unknown option --expect; the scenario file comes first"},
                      Refusal{"run a.jsonl --verbose", "unknown option --verbose; only --expect TRACE may follow"},
                      Refusal{"run a.jsonl --expect", "--expect needs the file of the expected trace"},
                      Refusal{"run a.jsonl --expect t.trace more", "more is one argument too many"},
                      Refusal{"steps all", "steps: takes no arguments, not all"}));

}  // namespace
