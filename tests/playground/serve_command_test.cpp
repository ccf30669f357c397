/*
 * Exercises the serve subcommand through serveCommand, which takes the arguments after "serve"
 * plus an output and an error stream, and returns the exit code. Each test checks the code and
 * both streams. Refusals of bad arguments or config files give exit 2 and write only to the error
 * stream. A busy port, or pages missing beside the program, give exit 1. Help gives exit 0 and
 * goes to the output. The missing-pages case runs a copy of the built program through the shell,
 * because the check depends on where the program itself lives.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "sim/playground/serve_command.h"
#include "tests/playground/built_files.h"
#include "tests/support/temp_folder.h"

namespace pushwren::sim::playground {
namespace {

// One refused argument list and a fragment its error output must contain; several rows reuse the
// same arguments to check different fragments of one message.
struct BadServe {
  std::vector<std::string> args;
  // Matched with find, so it may be any part of the message rather than the whole of it.
  const char* says;
};

class ServeRefuses : public ::testing::TestWithParam<BadServe> {};

TEST_P(ServeRefuses, WithExitTwoAndWhatIsWrong) {
  std::ostringstream out, err;
  // A refusal writes nothing to the output, so the output stream is expected to be empty after
  // exit 2.
  EXPECT_EQ(serveCommand(GetParam().args, out, err), 2);
  EXPECT_NE(err.str().find(GetParam().says), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

// Ports are accepted from 0 to 65535, so 65536 and -1 are both refused with the value echoed after
// "not". /dev/null is a file, so no folder can be made below it for --record.
INSTANTIATE_TEST_SUITE_P(
    Table, ServeRefuses,
    ::testing::Values(
        BadServe{{"--port"}, "--port needs a value"},
        BadServe{{"--port", "http"}, "--port must be a number from 0 to 65535, not http"},
        BadServe{{"--port", "65536"}, "not 65536"}, BadServe{{"--port", "-1"}, "not -1"},
        BadServe{{"--verbose"}, "unknown option --verbose"},
        BadServe{{"--verbose"}, "`pushwren-sim serve --help` tells more"},
        BadServe{{"--port", "http"}, "0 picks a free port"},
        BadServe{{"--manifest", "/nonexistent/topics.json"}, "name a JSON file that exists"},
        BadServe{{"--site", "localhost:5173"}, "write http://localhost:5173"},
        BadServe{{"--config", "/nonexistent/config.json"}, "/nonexistent/config.json: cannot be read"},
        BadServe{{"--manifest", "/nonexistent/topics.json"}, "/nonexistent/topics.json: cannot be read"},
        BadServe{{"--site"}, "--site needs a value"}, BadServe{{"--record"}, "--record needs a value"},
        BadServe{{"--port", "0", "--record", "/dev/null/sessions"}, "--record /dev/null/sessions: cannot be made"},
        BadServe{{"--site", "/nonexistent/site"}, "/nonexistent/site is neither an http URL nor a folder"},
        BadServe{{"--site", "https://localhost:5173"}, "only http URLs are proxied"},
        // A site whose server is down is waited for (tests/browser/site_start.test.mjs);
        // a malformed one is refused.
        BadServe{{"--site", "http://"}, "the URL needs a host"}));

// pushwren-sim finds its pages beside its own folder; a copy without them says where it looked
// and stops, rather than serving pages from somewhere else.
TEST(ServeWebFiles, MissingBesideTheProgramAreNamedAndNothingIsServed) {
  const testing::TempFolder folder;
  // The copy sits in folder/bin, so the pages are looked for under
  // folder/share/pushwren/playground, which this test never creates.
  const auto program = folder.path() / "bin" / "pushwren-sim";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(testSimExecutable(), program);
  const auto errors = folder.path() / "serve.err";
  // Standard output is discarded and standard error goes to serve.err, to be read once the program
  // has exited.
  const auto command = program.string() + " serve --port 0 >/dev/null 2>" + errors.string();
  // The program is run from a copy of its own in a folder of its own, through the shell for the
  // redirections; this test runs alone in its process, so the environment is not shared.
  const int status = std::system(command.c_str());  // NOLINT(concurrency-mt-unsafe)
  // If the program was killed by a signal, WEXITSTATUS has no meaning, so the test stops here.
  ASSERT_TRUE(WIFEXITED(status));
  // Exit 1 rather than 2: the arguments are valid, and it is the surroundings that fail.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::stringstream said;
  said << std::ifstream(errors).rdbuf();
  // The expected folder is built from the canonical temp path, so the message must name the
  // resolved folder and not a path through a symbolic link.
  EXPECT_NE(said.str().find("the playground's pages are not in " +
                            (std::filesystem::canonical(folder.path()) / "share/pushwren/playground").string()),
            std::string::npos)
      << said.str();
}

TEST(ServeHelp, IsPrintedOnTheOutputWithExitZeroWhereverItIsAsked) {
  // --help wins wherever it stands, even after an unknown option that alone would give exit 2.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--port", "0", "--help"}, {"--verbose", "--help"}}) {
    std::ostringstream out, err;
    // args.back() labels which case failed.
    EXPECT_EQ(serveCommand(args, out, err), 0) << args.back();
    EXPECT_TRUE(out.str().starts_with("usage: pushwren-sim serve [--port N]")) << out.str();
    for (const auto* option : {"--port N", "--config FILE", "--manifest FILE", "--site URL|FOLDER", "--record DIR"}) {
      // Each option must open an indented line: a newline, two spaces, then the option.
      EXPECT_NE(out.str().find("\n  " + std::string(option)), std::string::npos) << option << " is not explained";
    }
    EXPECT_EQ(err.str(), "");
  }
}

TEST(ServeBusyPort, SaysToChooseAnotherOrAnyFreeOne) {
  boost::asio::io_context io;
  // Binding port 0 lets the system pick a free port, which this acceptor then holds while
  // serveCommand asks for the same one.
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const auto port = std::to_string(taken.local_endpoint().port());
  std::ostringstream out, err;
  EXPECT_EQ(serveCommand({"--port", port}, out, err), 1);
  // The system's own reason follows ": " and varies by platform, so only the text up to it is
  // matched.
  EXPECT_NE(err.str().find("cannot listen on 127.0.0.1:" + port + ": "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("another program, or another serve, has it"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("--port 0 for any free one"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

// Writes the given content to one file in the test temp folder and runs serve with --port 0 and
// --config naming it; the destructor removes the file.
class ServeConfigFile : public ::testing::Test {
 protected:
  ~ServeConfigFile() override { std::remove(path.c_str()); }
  int serveWith(const std::string& content) {
    // The temporary stream is flushed and closed at the end of this statement, before serveCommand
    // reads the file.
    std::ofstream(path) << content;
    return serveCommand({"--port", "0", "--config", path}, out, err);
  }

  std::string path = ::testing::TempDir() + "pushwren-serve-config.json";
  std::ostringstream out, err;
};

TEST_F(ServeConfigFile, ThatIsNotJsonIsRefused) {
  // The JSON is cut off after the colon, so it cannot be parsed.
  EXPECT_EQ(serveWith("{\"oneSignalV5Enabled\": "), 2);
  EXPECT_NE(err.str().find(path + ": not JSON"), std::string::npos) << err.str();
}

TEST_F(ServeConfigFile, MustBeAnObjectOfKnownProperties) {
  EXPECT_EQ(serveWith("[true]"), 2);
  EXPECT_NE(err.str().find("must be a JSON object of host configuration properties"), std::string::npos);
  // Clearing err lets each find see only the latest call's message; out is never cleared, so the
  // last check covers all three calls.
  err.str("");
  // One known property beside an unknown one: the whole file is refused, naming the unknown one.
  EXPECT_EQ(serveWith(R"({"oneSignalV5Enabled": true, "oneSignalV6": 1})"), 2);
  EXPECT_NE(err.str().find(path + ": unknown host configuration property \"oneSignalV6\""), std::string::npos)
      << err.str();
  err.str("");
  // A string where a boolean is taken; only the property's name is required in the message.
  EXPECT_EQ(serveWith(R"({"oneSignalV5Enabled": "yes"})"), 2);
  EXPECT_NE(err.str().find("oneSignalV5Enabled"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "") << "nothing is served";
}

}  // namespace
}  // namespace pushwren::sim::playground
