// Runs a program the way a user's shell would, with a private environment,
// and collects what it printed and how it ended.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fsfixtures.h"

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;
};

class ProgramRunner {
 public:
  // Runs with an empty environment but for PATH and what set() adds.
  explicit ProgramRunner(std::filesystem::path scratch) : scratch_(std::move(scratch)) {
    std::filesystem::create_directories(scratch_);
    set("PATH", "/usr/bin:/bin");
  }

  void set(const std::string& name, const std::string& value) {
    environment_.emplace_back(name + "=" + value);
  }

  // Caps the size of each file the program writes at bytes, a multiple of
  // 512 (the shell's unit); a write past the cap fails with EFBIG, since
  // SIGXFSZ is ignored and stays so through exec.
  void limitFileSize(std::uintmax_t bytes) {
    prefix_ = "trap '' XFSZ; ulimit -f " + std::to_string(bytes / 512) + " && ";
  }

  ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& directory = {}) const {
    const auto out = scratch_ / "stdout", err = scratch_ / "stderr";
    std::string command = prefix_;
    if (!directory.empty()) command += "cd " + quote(directory.string()) + " && ";
    command += "env -i";
    for (const std::string& assignment : environment_) command += " " + quote(assignment);
    command += " " + quote(program);
    for (const std::string& arg : args) command += " " + quote(arg);
    command += " >" + quote(out.string()) + " 2>" + quote(err.string());
    int raw = std::system(command.c_str());
    ProgramResult result;
    result.out = fsfixtures::readFile(out);
    result.err = fsfixtures::readFile(err);
    result.status = (raw & 0x7f) == 0 ? (raw >> 8) & 0xff : -1;  // exited normally
    return result;
  }

 private:
  static std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  std::filesystem::path scratch_;
  std::vector<std::string> environment_;
  std::string prefix_;
};
