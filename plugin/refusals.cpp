// Telling the user which plugins on the search path are not used, and why.
// A refusal only the traces name leaves a user with "This file is not
// supported" and no clue that the plugin meant for the file was found and
// turned away.
#include <set>
#include <string>
#include <vector>

#include "plugin/plugintext.h"
#include "plugin/refusals.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/paths.h"

namespace {

struct Refusal {
  std::string path;
  std::string reason;
};

bool refusals_told = false;
// Refusals of the last scan not told yet, and every path told this run.
std::vector<Refusal> pending;
std::set<std::string> told_paths;

// A file that is no plugin library at all is no plugin refused: a
// directory of libraries may hold others.
bool isWorthTelling(int code, const char* detail) {
  if (code == ZV_LOAD_OK || code == ZV_LOAD_NOT_LIBRARY) return false;
  return !(code == ZV_LOAD_MISSING_EXPORT && std::string(detail) == "zvGetPluginRec");
}

std::string pluginNameOf(const std::string& path) {
  const char* base = zvGetBaseName(path.c_str());
  OwnedText name(xzvStrClone(base != nullptr ? base : ""));
  zvRemoveSuffix(name.get(), nullptr);
  return name.get();
}

void tell(const Refusal& refusal) {
  if (!told_paths.insert(refusal.path).second) return;
  const std::string line = "Plugin " + pluginNameOf(refusal.path) + " at " + refusal.path +
                           " is not used: " + refusal.reason;
  zvWarning("%s\n", printablePluginText(line).c_str());
}

}  // namespace

void notePluginRefusal(const char* path) {
  if (path == nullptr || !isWorthTelling(zvGetPluginLoadError(), zvGetPluginLoadErrorDetail()))
    return;
  OwnedText reason(xzvDescribePluginLoadError());
  pending.push_back({path, reason.get()});
}

void tellPluginRefusals() {
  if (refusals_told) {
    for (const Refusal& refusal : pending) tell(refusal);
  }
  pending.clear();
}

void zvSetPluginRefusalsTold(int told) { refusals_told = told == ZV_TRUE; }
