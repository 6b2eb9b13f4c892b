// Runs a program the way a user's shell would, with a private environment,
// and collects what it printed and how it ended.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/fsfixtures.h"

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // -1 unless the program exited
  int signal = 0;   // the signal that ended it, if one did
};

class ProgramRunner {
 public:
  // Runs with an empty environment but for PATH, the sanitizer's leak
  // suppressions and what set() adds.
  explicit ProgramRunner(std::filesystem::path scratch) : scratch_(std::move(scratch)) {
    std::filesystem::create_directories(scratch_);
    set("PATH", "/usr/bin:/bin");
    set("LSAN_OPTIONS", ZV_LSAN_OPTIONS);
  }

  // A runner whose programs keep their settings to dir: HOME is dir/home,
  // XDG_CONFIG_HOME dir/config, and what they print is kept in dir/io.
  static std::unique_ptr<ProgramRunner> withPrivateHome(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "home");
    auto runner = std::make_unique<ProgramRunner>(dir / "io");
    runner->set("HOME", (dir / "home").string());
    runner->set("XDG_CONFIG_HOME", (dir / "config").string());
    return runner;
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
    return collect(std::system(command(program, args, directory).c_str()));
  }

  // Starts the program as run() would and returns at once; the process id
  // is the program's own, so a signal sent to it reaches the program.
  pid_t start(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& directory = {}) const {
    const std::string line = command(program, args, directory, "exec ");
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // Waits for a started program; one still running after timeout is
  // killed, and reported so.
  ProgramResult finish(pid_t pid, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int raw = 0;
    while (waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        return collect(raw);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return collect(raw);
  }

 private:
  std::string command(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& directory, const char* exec = "") const {
    std::string line = prefix_;
    if (!directory.empty()) line += "cd " + quote(directory.string()) + " && ";
    line += exec;
    line += "env -i";
    for (const std::string& assignment : environment_) line += " " + quote(assignment);
    line += " " + quote(program);
    for (const std::string& arg : args) line += " " + quote(arg);
    line += " >" + quote((scratch_ / "stdout").string()) + " 2>" +
            quote((scratch_ / "stderr").string());
    return line;
  }

  // What the program printed, and its status from a wait status.
  ProgramResult collect(int raw) const {
    ProgramResult result;
    result.out = fsfixtures::readFile(scratch_ / "stdout");
    result.err = fsfixtures::readFile(scratch_ / "stderr");
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) result.signal = WTERMSIG(raw);
    return result;
  }

  static std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  std::filesystem::path scratch_;
  std::vector<std::string> environment_;
  std::string prefix_;
};
