// The running time on a terminal tells how far a conversion is: the total,
// the share done, the speed and the time left. A pipe or a log still gets
// the plain time, byte for byte, and -q shows neither.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"
#include "tests/support/pseudoterminal.h"

namespace {

using namespace wavrytest;
using namespace std::chrono_literals;

class WavryProgressTest : public WavryTest {
 protected:
  // wavry run with its error stream on a terminal, its standard output in
  // a file; what the terminal received.
  std::string onTerminal(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + path("out.txt"),
                                     WAVRY_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "LSAN_OPTIONS=" ZV_LSAN_OPTIONS, "HOME=" + home(),
        "XDG_CONFIG_HOME=" + config(), "ZV_PLUGIN_PATH=" + (dir_ / "plugins").string(),
        "LANG=C.UTF-8"};
    PseudoTerminal terminal(argv, environment, dir_);
    EXPECT_TRUE(terminal.started());
    EXPECT_EQ(terminal.finish(20s), 0) << terminal.received();
    return terminal.received();
  }
};

// The time displays of a run's error stream, each up to its carriage return.
std::vector<std::string> displays(const std::string& text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find("Time: "); at != std::string::npos;
       at = text.find("Time: ", at + 1)) {
    const std::size_t end = text.find('\r', at);
    if (end == std::string::npos) break;
    found.push_back(text.substr(at, end + 1 - at));
  }
  return found;
}

TEST_F(WavryProgressTest, TerminalShowsTotalShareSpeedAndTimeLeft) {
  const std::string in = make("in.wav", ramp16(1, 8000, 5 * 8000));
  const struct {
    std::vector<std::string> args;
    const char* time;   // the time shown, its digit that counts seconds in ()
    const char* total;  // the total after "/"
    int whole;          // seconds of the whole job, for the share
  } cases[] = {
      {{}, R"(00:00:0(\d))", "00:00:05", 5},
      {{"-l", "2"}, R"(00:00:0(\d))", "00:00:02", 2},
      {{"-o", "1"}, R"(00:00:0(\d))", "00:00:05", 4},
      {{"-s"}, R"( (\d)\.00 \[s\])", " 5.00 [s]", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    std::vector<std::string> args = c.args;
    // Nothing saved from one case reaches the next.
    args.insert(args.end(), {"-nosetup", "-O", path("out.wav"), in});
    const std::vector<std::string> shown = displays(onTerminal(args));
    ASSERT_FALSE(shown.empty());
    const std::regex form("Time: " + std::string(c.time) + " / " +
                          std::regex_replace(c.total, std::regex(R"([\[\].])"), R"(\$&)") +
                          R"( \((\d+) %(, \d+(\.\d)?× real time, \d:\d\d left)?\) *\r)");
    const int first = c.args.size() == 2 && c.args[0] == "-o" ? 1 : 0;
    bool speed_shown = false;
    std::size_t width = 0;
    for (const std::string& display : shown) {
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(display, parts, form)) << display;
      const int second = std::stoi(parts[1]);
      EXPECT_EQ(std::stoi(parts[2]), 100 * (second - first) / c.whole) << display;
      speed_shown = speed_shown || parts[3].matched;
      // No line is shorter than one before it, which would leave its tail.
      EXPECT_GE(display.size(), width) << display;
      width = display.size();
    }
    EXPECT_TRUE(speed_shown) << shown.back();
  }
}

TEST_F(WavryProgressTest, PipeGetsThePlainTimeAndQuietNothing) {
  const std::string in = make("in.wav", ramp16(1, 8000, 3 * 8000));
  const ProgramResult piped = wavry({"-O", path("out.wav"), in});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(displays(piped.err),
            (std::vector<std::string>{"Time: 00:00:00 \r", "Time: 00:00:01 \r", "Time: 00:00:02 \r",
                                      "Time: 00:00:03 \r"}));
  const std::string quiet = onTerminal({"-q", "-O", path("out.wav"), in});
  EXPECT_EQ(displays(quiet), std::vector<std::string>{}) << quiet;
}

}  // namespace
