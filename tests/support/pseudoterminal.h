// A program run on a pseudo-terminal of its own, as on a user's terminal:
// keys are typed into it and what it draws is read back as the terminal
// received it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

class PseudoTerminal {
 public:
  // Starts argv[0], a path, with argv and exactly environment in
  // directory; its standard streams are the terminal, which is wide
  // enough that no line of a test wraps.
  PseudoTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::filesystem::path& directory) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 400;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      std::vector<char*> args, env;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      for (const std::string& var : environment) env.push_back(const_cast<char*>(var.c_str()));
      args.push_back(nullptr);
      env.push_back(nullptr);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
  }
  ~PseudoTerminal() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }

  void type(const std::string& keys) {
    for (std::size_t done = 0; done < keys.size();) {
      const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads until what the terminal received since from holds text; false
  // when it did not come within timeout.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout,
               std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received_.find(text, from) == std::string::npos) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }

  // Reads to the end of the program; its exit status, or -1 when it did
  // not end within timeout (it is killed then) or was ended by a signal.
  int finish(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (readSome(deadline)) {
    }
    int raw = 0;
    while (waitpid(pid_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &raw, 0);
        status_ = raw;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    status_ = raw;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  // Everything the terminal received so far.
  const std::string& received() const { return received_; }

 private:
  static constexpr int kRunning = -1;

  // One read of what is waiting; false at the end or past the deadline.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{master_, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    // The terminal reports EIO once the program has closed its side.
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    received_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = kRunning;
  std::string received_;
};
