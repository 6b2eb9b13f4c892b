// Plugins' options with values: a flag that any plugin on the search path
// declares with a value keeps that value, whichever plugin opens the file;
// a flag known nowhere is skipped alone and named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

// text without the running time displays, each "Time: ...\r".
std::string withoutTimes(std::string text) {
  for (std::size_t at = text.find("Time: "); at != std::string::npos; at = text.find("Time: ", at)) {
    const std::size_t end = text.find('\r', at);
    text.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
  }
  return text;
}

class WavryPluginOptionsTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    // io_option_value reads .zvv files and takes a number with
    // -shared-option; io_option_switch reads .zvs files and is switched by it.
    const std::string fixtures = ZV_FIXTURE_PLUGIN_DIR;
    runner_->set("ZV_PLUGIN_PATH", fixtures + "/io_option_value;" + fixtures + "/io_option_switch");
    runner_->set("ZV_TEST_FREE_LOG", path("calls.log"));
  }

  // A fixture file of the reader for suffix: 4 mono 16-bit frames.
  std::string input(const std::string& suffix) {
    const std::string name = path("in" + suffix);
    writeFile(name, "zvf 16 1 8000\n" + std::string(8, '\1'));
    return name;
  }

  // The set_options lines of the log for the reader named.
  std::vector<std::string> optionsSet(const std::string& reader) {
    std::vector<std::string> lines;
    const std::string log = readFile(path("calls.log"));
    const std::string prefix = "set_options " + reader + " ";
    for (std::size_t at = 0; at < log.size();) {
      std::size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
      at = end + 1;
    }
    return lines;
  }
};

TEST_F(WavryPluginOptionsTest, AValueOfAnyPluginsOptionIsPassedOverWithIt) {
  const struct {
    const char* suffix;
    const char* reader;
    // What the reader's last set_options saw: the value, or the switch.
    const char* reader_saw;
  } cases[] = {
      // The reader that opens the file declares the value itself.
      {".zvv", "io_option_value", "fail_block=-1 fail_result=0 shared=7"},
      // The reader declares a switch; the value belongs to the flag all the
      // same, since another plugin on the path takes one.
      {".zvs", "io_option_switch", "fail_block=-1 fail_result=0 shared=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reader);
    std::filesystem::remove(path("calls.log"));
    const std::string in = input(c.suffix);
    ProgramResult result = wavry({"-shared-option", "7", "-O", path("out.wav"), in});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(withoutTimes(result.err), "");  // no input "7", no unknown option
    EXPECT_EQ(count(result.out, "Input Filename: "), 1u);
    EXPECT_TRUE(contains(result.out, "Input Filename: " + in + "\n")) << result.out;
    ASSERT_FALSE(optionsSet(c.reader).empty());
    EXPECT_EQ(optionsSet(c.reader).back(), c.reader_saw);
    EXPECT_EQ(readSound(path("out.wav")).frames(), 4);
  }
}

TEST_F(WavryPluginOptionsTest, AFlagKnownNowhereIsSkippedAloneAndNamed) {
  const std::string in = input(".zvv");
  ProgramResult result = wavry({"-nowhere", "7", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 2);  // "7" is an input, and it does not exist
  EXPECT_EQ(withoutTimes(result.err),
            "Can't open input file: " + path("7") + "\nUnknown option: -nowhere (ignored)\n");
  EXPECT_TRUE(contains(result.out, "Input Filename: " + in + "\n"));
}

// Which flags take a value is learned from the plugins' examination: the
// directories are scanned once, no plugin library is opened twice, one
// the run does not use not at all, and the value still reaches the reader.
TEST_F(WavryPluginOptionsTest, TheFlagsAreLearnedWithoutOpeningAnyLibraryAgain) {
  const std::string in = input(".zvv");
  ProgramResult result =
      wavry({"-debug", "80", "-shared-option", "7", "-O", path("out.wav"), in});
  EXPECT_EQ(result.status, 0);
  const std::string fixtures = ZV_FIXTURE_PLUGIN_DIR;
  EXPECT_EQ(count(result.err, "zvSearchPluginFile: " + fixtures +
                                  "/io_option_value dir search finished\n"),
            1u);
  const std::string kOpened = "zvOpenLibrary: filename = ";
  std::vector<std::string> opened;
  for (std::size_t at = result.err.find(kOpened); at != std::string::npos;
       at = result.err.find(kOpened, at + 1)) {
    const std::size_t begin = at + kOpened.size();
    opened.push_back(result.err.substr(begin, result.err.find('\n', begin) - begin));
  }
  for (const std::string plugin : {"io_option_value", "io_option_switch"}) {
    EXPECT_EQ(std::count(opened.begin(), opened.end(),
                         fixtures + "/" + plugin + "/" + plugin + ".so"),
              plugin == "io_option_value" ? 1 : 0)
        << plugin;
  }
  // output_wav and every other plugin the run loads too.
  std::sort(opened.begin(), opened.end());
  EXPECT_EQ(std::adjacent_find(opened.begin(), opened.end()), opened.end()) << result.err;
  EXPECT_EQ(optionsSet("io_option_value").back(), "fail_block=-1 fail_result=0 shared=7");
}

}  // namespace
