// Examining plugin files in a process of their own: the program started
// again in its scanning mode loads each file, runs its init and makes and
// destroys an instance, and says what came of it. A plugin that crashes,
// ends the process or hangs there is refused, and the program that asked
// goes on. zvIsPluginScannerCall and zvRunPluginScanner, defined in
// scanner.cpp, are declared in plugin/plugin.h.
#pragma once

#include <string>
#include <vector>

#include "plugin/plugin.h"

struct PluginExamination {
  enum class Outcome { kAccepted, kRefused, kUnexamined };
  Outcome outcome = Outcome::kUnexamined;
  // For a refusal: the load-error code and its detail.
  int code = 0;
  std::string detail;
  // For an accepted file: what the automatic choice reads of its record,
  // and the flags of its options that take a value.
  int priority = 5;
  int device_type = -1;
  bool reads = false;
  bool writes = false;
  std::vector<std::string> value_flags;
  // Whether it tells of the file rather than of the moment: a stop signal
  // sent to the whole program, or a machine too busy to answer in time,
  // says nothing of the next run, which examines the file again.
  bool lasting = true;

  // Whether the file crashed, ended or held the process that examined it:
  // such a file must never be loaded. Any other file can be loaded safely,
  // and its load gives its own refusal, with its traces.
  bool tookDownItsProcess() const {
    return outcome == Outcome::kRefused && (code == ZV_LOAD_CRASHED || code == ZV_LOAD_NO_ANSWER);
  }
};

// Examines each path in a scanning process, in order. A file the scanning
// process could not be asked about (it could not be started) is left
// unexamined, for the caller to load as it would without one.
std::vector<PluginExamination> examinePluginFiles(const std::vector<std::string>& paths);
// The plugin file that a load of name would open, when there is one: what
// the name resolves to on the search path, and an existing file. A new
// text, or NULL.
char* xgetPluginFile(const char* name);
// Fills in what examination learns of a plugin loaded from its file:
// accepted, with its record's fields and the flags of its options.
void describeLoadedPlugin(zvPlugin* plugin, PluginExamination* examination);
// Records an examination's refusal as the load error, as zvLoadPlugin
// records its own.
void recordExaminationRefusal(const PluginExamination& examination);
