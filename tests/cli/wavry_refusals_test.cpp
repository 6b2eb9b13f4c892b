// wavry tells which plugins on its search path it does not use, and why:
// once per run, on the error stream, and not under -q.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/wavryfixture.h"
#include "tests/support/faultyplugins.h"

namespace {

using namespace wavrytest;

std::string fixtureFile(const std::string& name) {
  return std::string(ZV_FIXTURE_PLUGIN_DIR) + "/" + name + "/" + name + ".so";
}

class WavryRefusalsTest : public WavryTest {
 protected:
  void SetUp() override {
    WavryTest::SetUp();
    // The default search list, which begins with ~/zv_plugins.
    runner_ = ProgramRunner::withPrivateHome(dir_);
    plugins_ = fs::path(home()) / "zv_plugins";
    fs::create_directories(plugins_);
    fs::permissions(plugins_, static_cast<fs::perms>(0755));
    in_ = make("in.wav", ramp16(1, 8000, 100));
  }

  void place(const std::string& fixture, const fs::path& dir) {
    fs::copy_file(fixtureFile(fixture), dir / (fixture + ".so"));
  }

  std::string told(const std::string& name, const fs::path& dir, const std::string& reason) {
    return "Plugin " + name + " at " + (dir / (name + ".so")).string() + " is not used: " + reason +
           "\n";
  }

  fs::path plugins_;
  std::string in_;
};

TEST_F(WavryRefusalsTest, EachRefusedPluginIsNamedOnceWithItsReason) {
  place("hostdata", plugins_);
  place("nulltype", plugins_);
  // No plugin library at all: a directory of libraries may hold others.
  writeFile(plugins_ / "notes.so", "not a library\n");
  const ProgramResult result = wavry({"-O", path("out.wav"), in_, in_});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(count(result.err, told("hostdata", plugins_,
                                   "record arrives with host_data already set")),
            1u)
      << result.err;
  EXPECT_EQ(count(result.err, told("nulltype", plugins_, "record malformed: plugin_type is NULL")),
            1u)
      << result.err;
  EXPECT_FALSE(contains(result.err, "notes")) << result.err;
  EXPECT_EQ(count(result.err, "is not used"), 2u) << result.err;

  const ProgramResult quiet = wavry({"-q", "-O", path("out.wav"), in_});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// What umask 002 makes of a new plugin directory, and a directory on
// ZV_PLUGIN_PATH that anyone may write: the plugins in them are named
// with the path others may write.
TEST_F(WavryRefusalsTest, DirectoriesOthersMayWriteAreNamedAsTheReason) {
  place("good_single", plugins_);
  fs::permissions(plugins_, static_cast<fs::perms>(0775));
  const fs::path open_dir = dir_ / "open";
  fs::create_directories(open_dir);
  place("good_safe", open_dir);
  fs::permissions(open_dir, fs::perms::all);
  runner_->set("ZV_PLUGIN_PATH", "~/zv_plugins;" + open_dir.string());
  const ProgramResult result = wavry({"-O", path("out.wav"), in_});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, told("good_single", plugins_,
                                        "writable by other users: " + plugins_.string())))
      << result.err;
  EXPECT_TRUE(contains(result.err, told("good_safe", open_dir,
                                        "writable by other users: " + open_dir.string())))
      << result.err;
}

// Control bytes in what is told are shown, not played to the terminal.
TEST_F(WavryRefusalsTest, WhatIsToldHoldsNoControlBytes) {
  const fs::path odd = fs::path(home()) / "zv_plugins";
  fs::copy_file(fixtureFile("hostdata"), odd / "bell\x07\x1b[2J.so");
  const ProgramResult result = wavry({"-O", path("out.wav"), in_});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.err, "Plugin bell\\x07\\x1b[2J at ")) << result.err;
  EXPECT_EQ(result.err.find_first_of("\x07\x1b"), std::string::npos) << result.err;
}

// Plugins that crash, abort, exit or hang when loaded, initialised or
// asked for an instance: each is examined in a process of its own, refused
// there, and named; the run goes on without them.
class WavryFaultyPluginsTest : public WavryRefusalsTest {
 protected:
  void SetUp() override {
    WavryRefusalsTest::SetUp();
    for (const FaultyPlugin& faulty : kFaultyPlugins) place(faulty.fixture, plugins_);
    runner_->set("ZV_PLUGIN_SCAN_TIMEOUT_MS", kShortScanTimeoutMs);
    runner_->set("ASAN_OPTIONS", kSanitizerHandlersOff);
  }

  void expectEachNamed(const ProgramResult& result) {
    for (const FaultyPlugin& faulty : kFaultyPlugins) {
      EXPECT_EQ(count(result.err, told(faulty.fixture, plugins_, faulty.reason)), 1u)
          << faulty.fixture << "\n"
          << result.err;
    }
  }
};

TEST_F(WavryFaultyPluginsTest, ConversionGoesOnAndNamesThem) {
  const ProgramResult result = wavry({"-O", path("out.wav"), in_});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0) << result.err;
  expectEachNamed(result);
  EXPECT_EQ(readSound(path("out.wav")).frames(), 100);
}

TEST_F(WavryFaultyPluginsTest, PlaybackGoesOnAndNamesThem) {
  useAlsaFile();
  const ProgramResult result = wavry({in_});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 0) << result.err;
  expectEachNamed(result);
  EXPECT_EQ(readFile(path("played.raw")).size(), 200u);
}

}  // namespace
