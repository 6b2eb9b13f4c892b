// How plugvet prints reports: the lines of -list, and JSON for -json.
#pragma once

#include <cstdio>

#include "plugvet/report.h"

// The lines that begin -list: each plugin directory in the order searched,
// and why it is searched.
void printSearchedDirectories(std::FILE* out);
// One line of -list: name, file, then kind, version, device and file
// types, and the status.
void printListLine(std::FILE* out, const PluginReport& report);

// One JSON array, an object per report, each object on a line of its own
// so that a line-based reader can take one plugin at a time.
class JsonReports {
 public:
  explicit JsonReports(std::FILE* out);
  JsonReports(const JsonReports&) = delete;
  JsonReports& operator=(const JsonReports&) = delete;
  void add(const PluginReport& report);
  // Closes the array; nothing more may be added.
  void finish();

 private:
  std::FILE* out_;
  bool first_ = true;
};
