// The common ground of the option tests: a private HOME and
// XDG_CONFIG_HOME, recorded standard streams, a clean process-wide option
// state, options objects released after each case, and a way to run the
// printers that end the process and collect what they wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "options/options.h"
#include "options/setup.h"
#include "runtime/diagnostics.h"
#include "runtime/directories.h"
#include "tests/support/argv.h"
#include "tests/support/capturedstream.h"
#include "tests/support/fsfixtures.h"

namespace optionstest {

namespace fs = std::filesystem;

using fsfixtures::readFile;
using fsfixtures::writeFile;

// An argv that outlives the options objects made from it.
using Args = ArgVector;

// An options object released (string values too) when it goes out of
// scope; declare it after the table it was made from. It keeps the file
// label it was given, which the object points to.
class OwnedOptions {
 public:
  OwnedOptions(zvOptions* options, std::unique_ptr<const char*[]> labels = nullptr)
      : options_(options), labels_(std::move(labels)) {}
  ~OwnedOptions() { freeOptions(options_, 1); }
  OwnedOptions(OwnedOptions&& other) noexcept
      : options_(std::exchange(other.options_, nullptr)), labels_(std::move(other.labels_)) {}
  OwnedOptions& operator=(OwnedOptions&&) = delete;

  operator zvOptions*() const { return options_; }
  zvOptions* operator->() const { return options_; }
  // Hands the object back to the caller, who releases it.
  zvOptions* release() { return std::exchange(options_, nullptr); }

 private:
  zvOptions* options_;
  std::unique_ptr<const char*[]> labels_;
};

// What an ending printer wrote to the recorded standard output and error.
struct Ending {
  std::string out;
  std::string err;
};

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zvoptions.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::canonical(pattern);
    fs::create_directories(home());
    fs::create_directories(config());
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    resetDirectoryBuffers();
    resetOptionState();
    zvSetStdStreams(in_.file(), out_.file(), err_.file());
  }

  void TearDown() override {
    resetOptionState();
    zvSetStdStreams(nullptr, nullptr, nullptr);
    resetDirectoryBuffers();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  static void resetOptionState() {
    zvSetDebugLevel(-1);
    zvSetSetup(nullptr);
    zvSetHelpMessage(nullptr, nullptr);
  }

  // An options object of table for args, with one file label.
  template <std::size_t N>
  static OwnedOptions make(const Args& args, zvOption (&table)[N],
                           const char* file_label = nullptr) {
    return make(args, table, static_cast<int>(N), file_label);
  }
  static OwnedOptions make(const Args& args, zvOption* table, int num_option,
                           const char* file_label = nullptr) {
    auto labels = std::make_unique<const char*[]>(1);
    labels[0] = file_label;
    zvOptions* options =
        _zvGetOptions(args.argc(), args.argv(), num_option, table, 1, labels.get());
    return OwnedOptions(options, std::move(labels));
  }

  // Runs body in a death-test child whose recorded standard output and
  // error are files; expects status 1 and nothing on the real error stream.
  Ending runEnding(const std::function<void()>& body) {
    const fs::path out = root_ / "ending.out", err = root_ / "ending.err";
    std::fflush(nullptr);
    EXPECT_EXIT(
        {
          zvSetStdStreams(in_.file(), std::fopen(out.c_str(), "w"), std::fopen(err.c_str(), "w"));
          body();
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(std::string()));
    return {readFile(out), readFile(err)};
  }

  std::string home() const { return (root_ / "home").string(); }
  std::string config() const { return (root_ / "config").string(); }
  // The application directory: the test program's name under the config.
  std::string appDir() const {
    return config() + "/" + fs::read_symlink("/proc/self/exe").stem().string();
  }

  fs::path root_;
  CapturedStream in_, out_, err_;
};

}  // namespace optionstest
