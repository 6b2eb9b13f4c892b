// The scanning mode and the examination of plugin files through it.
//
// The scanning process writes, on its standard output: a greeting, then
// for each file "examining" before it touches it and "verdict CODE DETAIL"
// after. What it is doing when it ends or stops answering is what killed
// or held it; that file is refused, and a new process takes the rest.
#include "plugin/scanner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>

#include "plugin/loaderror.h"
#include "plugin/plugin.h"
#include "plugin/registry.h"
#include "plugin/scancache.h"
#include "plugin/search.h"
#include "plugin/traces.h"
#include "plugin/valueflags.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/platform.h"
#include "zv/pluginio.h"

namespace {

constexpr const char* kScannerSwitch = "--zv-examine-plugins";
constexpr const char* kGreeting = "zv-plugin-scanner 1";
// How long one file may take; the environment variable, meant for tests
// only, shortens it.
constexpr int kDefaultAnswerMs = 2000;
constexpr const char* kAnswerVariable = "ZV_PLUGIN_SCAN_TIMEOUT_MS";
// How long the scanning process may take to start and greet.
constexpr int kStartMs = 10000;

int answerMs() {
  const char* text = platformGetEnv(kAnswerVariable);
  const int ms = text != nullptr ? std::atoi(text) : 0;
  return ms > 0 ? ms : kDefaultAnswerMs;
}

// --- The scanning process ---

// A load refusal's detail on one line.
std::string oneLine(const char* text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// Loads path as the directory scan would, makes and destroys an instance
// when the plugin has options, and writes the verdict.
void examine(std::FILE* report, const char* path) {
  std::fputs("examining\n", report);
  std::fflush(report);
  zvPlugin* plugin = zvLoadPlugin(path);
  if (plugin != nullptr) {
    PluginExamination found;
    describeLoadedPlugin(plugin, &found);
    freePlugin(plugin, ZV_TRUE);
    std::fprintf(report, "record %s\n", recordFields(found).c_str());
  }
  std::fprintf(report, "verdict %d %s\n", zvGetPluginLoadError(),
               oneLine(zvGetPluginLoadErrorDetail()).c_str());
  std::fflush(report);
}

// --- Asking it ---

using Clock = std::chrono::steady_clock;

// One scanning process, read line by line against deadlines.
class Scanner {
 public:
  explicit Scanner(const std::vector<std::string>& paths, std::size_t first) {
    std::vector<std::string> args = {"wavry-plugin-scanner", kScannerSwitch};
    args.insert(args.end(), paths.begin() + static_cast<long>(first), paths.end());
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    started_ = platformStartSelf(argv.data(), &child_);
  }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  ~Scanner() {
    if (started_) platformEndChild(&child_, true);
  }

  bool started() const { return started_; }

  // The next line, or false when the process ended or stayed silent for
  // timeout_ms.
  bool nextLine(std::string* line, int timeout_ms, bool* timed_out) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    *timed_out = false;
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        *line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
      }
      using std::chrono::milliseconds;
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      char buf[4096];
      const int got = left.count() > 0 ? platformReadChild(&child_, buf, sizeof buf,
                                                           static_cast<int>(left.count()))
                                       : -1;
      if (got < 0) *timed_out = true;
      if (got <= 0) return false;
      pending_.append(buf, static_cast<std::size_t>(got));
    }
  }

  // Ends the process, killing it when it is still running.
  PlatformChildEnd end(bool kill) {
    started_ = false;
    return platformEndChild(&child_, kill);
  }

 private:
  PlatformChild child_{};
  bool started_ = false;
  std::string pending_;
};

PluginExamination refusal(zvLoadError code, std::string detail) {
  PluginExamination refused;
  refused.outcome = PluginExamination::Outcome::kRefused;
  refused.code = code;
  refused.detail = std::move(detail);
  return refused;
}

PluginExamination verdictOf(std::string_view line) {
  line.remove_prefix(std::strlen("verdict "));
  const int code = std::atoi(std::string(line.substr(0, line.find(' '))).c_str());
  const std::size_t space = line.find(' ');
  std::string detail = space == std::string_view::npos ? "" : std::string(line.substr(space + 1));
  if (code == ZV_LOAD_OK) {
    PluginExamination accepted;
    accepted.outcome = PluginExamination::Outcome::kAccepted;
    return accepted;
  }
  return refusal(static_cast<zvLoadError>(code), std::move(detail));
}

// An accepted verdict with what the process learned of the record.
PluginExamination withRecord(PluginExamination verdict, PluginExamination record) {
  if (verdict.outcome != PluginExamination::Outcome::kAccepted) return verdict;
  record.outcome = verdict.outcome;
  record.code = verdict.code;
  return record;
}

// What became of the file the process was examining when it ended.
PluginExamination endedWhileExamining(const PlatformChildEnd& end) {
  char detail[64];
  if (end.exited) {
    std::snprintf(detail, sizeof detail, "(exit status %d)", end.status);
  } else {
    std::snprintf(detail, sizeof detail, "(signal %d)", end.signal);
  }
  PluginExamination ended = refusal(ZV_LOAD_CRASHED, detail);
  ended.lasting = end.exited || !platformIsStopSignal(end.signal);
  return ended;
}

PluginExamination noAnswer(int ms) {
  char detail[64];
  std::snprintf(detail, sizeof detail, "within %g s", ms / 1000.0);
  PluginExamination late = refusal(ZV_LOAD_NO_ANSWER, detail);
  late.lasting = false;
  return late;
}

// Runs one scanning process over paths from first on and fills in what it
// answers; returns the index of the first file it left, or paths.size().
// A process that does not greet leaves every file unexamined.
std::size_t scanFrom(const std::vector<std::string>& paths, std::size_t first,
                     std::vector<PluginExamination>& results) {
  Scanner scanner(paths, first);
  std::string line;
  bool timed_out = false;
  if (!scanner.started() || !scanner.nextLine(&line, kStartMs, &timed_out) || line != kGreeting) {
    traceNoScanningProcess();
    return paths.size();
  }
  const int answer_ms = answerMs();
  std::size_t current = first;
  bool examining = false;
  PluginExamination record;
  while (current < paths.size()) {
    if (!scanner.nextLine(&line, examining ? answer_ms : kStartMs, &timed_out)) {
      if (!examining) return current;  // ended between two files
      results[current] = timed_out ? noAnswer(answer_ms) : endedWhileExamining(scanner.end(false));
      return current + 1;
    }
    if (line == "examining") {
      examining = true;
      record = PluginExamination{};
    } else if (line.starts_with("record ") && examining) {
      std::istringstream fields(line.substr(std::strlen("record ")));
      if (!readRecordFields(fields, &record)) record = PluginExamination{};
    } else if (line.starts_with("verdict ") && examining) {
      results[current++] = withRecord(verdictOf(line), std::move(record));
      examining = false;
    }
  }
  return current;
}

}  // namespace

namespace {

std::vector<PluginExamination> examineInScanner(const std::vector<std::string>& paths) {
  std::vector<PluginExamination> results(paths.size());
  std::size_t next = 0;
  while (next < paths.size()) {
    const std::size_t left = scanFrom(paths, next, results);
    if (left == next && results[next].outcome == PluginExamination::Outcome::kUnexamined) break;
    next = left;
  }
  return results;
}

}  // namespace

std::vector<PluginExamination> examinePluginFiles(const std::vector<std::string>& paths) {
  PluginScanCache cache;
  std::vector<PluginExamination> results(paths.size());
  std::vector<std::string> unknown;
  std::vector<std::size_t> unknown_at;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (std::optional<PluginExamination> known = cache.find(paths[i])) {
      results[i] = *known;
    } else {
      unknown.push_back(paths[i]);
      unknown_at.push_back(i);
    }
  }
  // Files that are all as the cache knows them start no process.
  if (unknown.empty()) return results;
  const std::vector<PluginExamination> examined = examineInScanner(unknown);
  for (std::size_t j = 0; j < unknown.size(); ++j) {
    results[unknown_at[j]] = examined[j];
    cache.keep(unknown[j], examined[j]);
  }
  cache.save();
  return results;
}

char* xgetPluginFile(const char* name) {
  const int error = zvGetPluginLoadError();
  const std::string detail = zvGetPluginLoadErrorDetail();
  OwnedText file(xgetExactPluginName(name));
  // Resolving may note a refusal; the load to come notes its own.
  setPluginLoadError(static_cast<zvLoadError>(error), "%s", detail.c_str());
  if (!file || !isPluginCandidate(file.get())) return nullptr;
  return file.release();
}

void describeLoadedPlugin(zvPlugin* plugin, PluginExamination* examination) {
  examination->outcome = PluginExamination::Outcome::kAccepted;
  examination->code = ZV_LOAD_OK;
  examination->priority = zvGetPluginPriority(plugin);
  examination->reads = zvEqPluginType(plugin, ZV_PLUGIN_TYPE_INPUT) == ZV_TRUE;
  examination->writes = zvEqPluginType(plugin, ZV_PLUGIN_TYPE_RW) == ZV_TRUE ||
                        zvEqPluginType(plugin, ZV_PLUGIN_TYPE_OUTPUT) == ZV_TRUE;
  const bool io = examination->reads || examination->writes;
  examination->device_type =
      io ? reinterpret_cast<const zvIoPluginRec*>(plugin->rec)->device_type : -1;
  examination->value_flags = pluginValueFlags(plugin);
}

void recordExaminationRefusal(const PluginExamination& examination) {
  setPluginLoadError(static_cast<zvLoadError>(examination.code), "%s",
                     examination.detail.c_str());
}

int zvIsPluginScannerCall(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], kScannerSwitch) == 0 ? ZV_TRUE : ZV_FALSE;
}

int zvRunPluginScanner(int argc, char** argv) {
  std::FILE* report = platformTakeStandardOutput();
  if (report == nullptr) return 1;
  // Its traces would be the asking program's twice over: it keeps quiet,
  // and its verdicts carry the reasons.
  zvSetStdStreams(stdin, stderr, stderr);
  std::fprintf(report, "%s\n", kGreeting);
  for (int i = 2; i < argc; ++i) examine(report, argv[i]);
  std::fclose(report);
  // Nothing is left to clean up, and the plugins' own ends at exit are no
  // part of their examination: the process ends here.
  std::fflush(stderr);
  std::_Exit(0);
}
