// wavry loads into its own process only the plugins a run uses: the
// others on the search path are known from their examination, kept in the
// cache, and their libraries are never mapped.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"

namespace {

using namespace wavrytest;

class WavryPluginLoadsTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    for (const std::string& fixture : kUnused) {
      fs::copy_file(std::string(ZV_FIXTURE_PLUGIN_DIR) + "/" + fixture + "/" + fixture + ".so",
                    dir_ / "plugins" / (fixture + ".so"));
    }
    runner_->set("ZV_TEST_FREE_LOG", path("loads.log"));
    in_ = make("in.wav", ramp16(2, 8000, 300));
  }

  // How often the fixture's library was loaded since the last call.
  int loadsOf(const std::string& fixture) {
    const std::string log = readFile(path("loads.log"));
    return static_cast<int>(count(log, "load " + fixture + " from "));
  }

  void convert() {
    fs::remove(path("loads.log"));
    const ProgramResult result = wavry({"-q", "-O", path("out.wav"), in_});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readSound(path("out.wav")).samples, readSound(in_).samples);
  }

  // Plugins no WAV-to-WAV conversion asks anything.
  const std::vector<std::string> kUnused = {"good_single", "good_safe", "good_tbt"};
  std::string in_;
};

TEST_F(WavryPluginLoadsTest, AWavToWavRunLoadsNoneOfThePluginsItDoesNotUse) {
  // The first run examines each once, in the scanning process alone.
  convert();
  for (const std::string& fixture : kUnused) EXPECT_EQ(loadsOf(fixture), 1) << fixture;
  // With the cache, no process examines them, and this one loads none.
  convert();
  for (const std::string& fixture : kUnused) EXPECT_EQ(loadsOf(fixture), 0) << fixture;
}

}  // namespace
