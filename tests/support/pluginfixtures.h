// Shared set-up of the plugin host tests: where the fixture plugins are,
// a private environment per test, captured traces and the fixtures' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plugin/plugin.h"
#include "plugin/registry.h"
#include "plugin/search.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/tracecapture.h"

namespace fs = std::filesystem;

// The fixture plugin of a case, as tests/plugins builds it.
inline std::string fixturePath(const std::string& case_name, const std::string& file = "") {
  const std::string name = file.empty() ? case_name + ".so" : file;
  return (fs::path(ZV_FIXTURE_PLUGIN_DIR) / case_name / name).string();
}

inline std::string fixtureDir(const std::string& case_name) {
  return (fs::path(ZV_FIXTURE_PLUGIN_DIR) / case_name).string();
}

inline std::vector<std::string> readLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using fsfixtures::writeFile;

// A file that exists for as long as the object does.
class ScopedFile {
 public:
  explicit ScopedFile(fs::path path, const std::string& text = "") : path_(std::move(path)) {
    writeFile(path_, text);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;
  ~ScopedFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Every test runs with a private HOME and XDG_CONFIG_HOME, no
// ZV_PLUGIN_PATH, a fresh search list, and the fixtures logging into a
// file of its own. The registry is released after each test, so that the
// tests also hold when run in one process.
class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    temp_ = fs::temp_directory_path() / ("zv_plugin_test_" + uniqueTag() + "_" + name);
    fs::remove_all(temp_);
    fs::create_directories(temp_ / "home");
    fs::create_directories(temp_ / "config");
    setenv("HOME", (temp_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp_ / "config").c_str(), 1);
    setenv("ZV_TEST_FREE_LOG", logPath().c_str(), 1);
    unsetenv(ZV_PLUGIN_PATH);
    resetDirectoryBuffers();
    freePluginSearchPath();
    start_dir_ = fs::current_path();
  }

  void TearDown() override {
    pluginExitCB(nullptr);
    fs::current_path(start_dir_);
    unsetenv("ZV_TEST_FREE_LOG");
    unsetenv(ZV_PLUGIN_PATH);
    std::error_code ignored;
    fs::remove_all(temp_, ignored);
  }

  // Unique among the test processes that run at the same time.
  static std::string uniqueTag() { return std::to_string(zvGetCurrentThreadId()); }

  fs::path logPath() const { return temp_ / "free.log"; }
  std::vector<std::string> logLines() const { return readLines(logPath()); }
  void usePluginPath(const std::string& list) {
    setenv(ZV_PLUGIN_PATH, list.c_str(), 1);
    freePluginSearchPath();
  }
  // The directory of the test program and its plugins subdirectory, the
  // first two places searched.
  static fs::path programDir() { return fs::path(zvGetApplicationLibDir()); }

  fs::path temp_;
  fs::path start_dir_;
};
