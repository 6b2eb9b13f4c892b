// What the end-to-end tests of wavry share: a private home, configuration
// and plugin path for each test, a runner for the real program, and sound
// files made and judged by libsndfile.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/soundfiles.h"
#include "tests/support/fsfixtures.h"
#include "tests/support/runprogram.h"

namespace wavrytest {

namespace fs = std::filesystem;
using fsfixtures::readFile;
using fsfixtures::writeFile;

inline std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the ffmpeg program quietly with args; false when it fails.
inline bool runFfmpeg(const std::string& args) {
  const std::string command =
      std::string(FFMPEG_PROGRAM) + " -nostdin -v error -y " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// What output_wav writes by default: a RIFF WAVE file, its header
// libsndfile's own choice (with an RF64 reserve), in the given subtype.
inline bool isWave(const SoundFile& sound, int subtype) {
  const int major = sound.format & SF_FORMAT_TYPEMASK;
  return (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) &&
         (sound.format & SF_FORMAT_SUBMASK) == subtype;
}

class WavryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "plugins");
    runner_ = ProgramRunner::withPrivateHome(dir_);
    runner_->set("ZV_PLUGIN_PATH", (dir_ / "plugins").string());
    // An empty saved setup, so that a test sees what a run saved in it.
    writeFile(setupFile(), "");
  }

  std::string home() const { return (dir_ / "home").string(); }
  std::string config() const { return (dir_ / "config").string(); }
  std::string setupFile() const { return config() + "/wavry/.wavry"; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  ProgramResult wavry(const std::vector<std::string>& args) {
    return runner_->run(WAVRY_PATH, args, dir_);
  }

  // Whether a run may have a mount namespace of its own, in which
  // wavryWithout hides a library; that needs the privilege to make one.
  bool canHideLibraries() {
    return runner_->run("/usr/bin/unshare", {"-m", "true"}, dir_).status == 0;
  }

  // wavry run as on a machine without the library soname: an empty file is
  // mounted over it in the run's own mount namespace.
  ProgramResult wavryWithout(const std::string& soname, const std::vector<std::string>& args) {
    writeFile(path("empty"), "");
    const std::string script =
        "lib=$(/sbin/ldconfig -p | sed -n 's/^[[:space:]]*" + soname + " .*=> //p' | head -n 1) && "
        "mount --bind \"$0\" \"$(readlink -f \"$lib\")\" && exec \"$@\"";
    std::vector<std::string> command = {"-m", "sh", "-c", script, path("empty"), WAVRY_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return runner_->run("/usr/bin/unshare", command, dir_);
  }

  // Writes sound as name in the test's directory and returns its path.
  std::string make(const std::string& name, const SoundFile& sound) {
    EXPECT_TRUE(writeSound(path(name), sound)) << name;
    return path(name);
  }

  // The same on the full scale, as floating-point files want it.
  std::string makeFullScale(const std::string& name, const SoundFile& sound) {
    EXPECT_TRUE(writeFullScaleSound(path(name), sound)) << name;
    return path(name);
  }

  // An ALSA configuration of the test's own: the default device writes
  // what it plays to played.raw and discards it.
  void useAlsaFile() {
    writeFile(path("alsa.conf"), "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" +
                                     path("played.raw") + "\"\n  format \"raw\"\n}\n");
    runner_->set("ALSA_CONFIG_PATH", path("alsa.conf"));
  }

  fsfixtures::TempDir temp_;
  const fs::path dir_ = temp_.path();
  std::unique_ptr<ProgramRunner> runner_;
};

}  // namespace wavrytest
