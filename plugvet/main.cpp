// plugvet: loads each plugin named on the command line and reports its
// name, version and description, its long information, or its version id;
// lists every plugin on the search path; prints either as JSON.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "options/options.h"
#include "plugin/plugin.h"
#include "plugin/plugintext.h"
#include "plugin/scanner.h"
#include "plugvet/checkeroptions.h"
#include "plugvet/listing.h"
#include "plugvet/output.h"
#include "plugvet/report.h"
#include "runtime/diagnostics.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/paths.h"

namespace {

CheckerOptions settings;
constexpr int kNumOption = sizeof settings.table / sizeof settings.table[0];

const char* file_labels[] = {"<plugin name...>"};  // fixed text

// A plugin may leave its texts NULL; the report line then ends after its
// head. What it holds is shown, never played to the terminal.
std::string shown(const char* text, bool keep_layout = false) {
  return printablePluginText(text != nullptr ? text : "", keep_layout);
}

// The JSON array of the run, when -json asked for one.
std::optional<JsonReports> json;

void reportPlugin(zvPlugin* plugin) {
  // Every object holds the version id and both texts, so that the
  // output stays one JSON array whatever else was asked.
  if (json) {
    json->add(loadedReport(plugin));
    return;
  }
  // fixed texts
  std::FILE* out = zvGetStdout();
  if (settings.version_id) {
    std::fprintf(out, "%ld\n", static_cast<long>(zvGetPluginVersionId(plugin)));
    return;
  }
  std::fprintf(out, "Name: %s\n", shown(zvGetBaseName(zvGetPluginName(plugin))).c_str());
  int version = 0, revision = 0;
  zvGetPluginVersion(plugin, &version, &revision);
  std::fprintf(out, "Version: %d.%d\n", version, revision);
  if (settings.info)
    std::fprintf(out, "Information:\n%s\n", shown(zvGetPluginInformation(plugin), true).c_str());
  else
    std::fprintf(out, "Description: %s\n", shown(zvGetPluginDescription(plugin)).c_str());
}

// Loads the plugin named so once a process of its own survived loading it;
// a crash or a hang there is its refusal.
zvPlugin* loadExamined(const char* name) {
  OwnedText file(xgetPluginFile(name));
  if (file) {
    const PluginExamination examination = examinePluginFiles({file.get()}).front();
    if (examination.tookDownItsProcess()) {
      recordExaminationRefusal(examination);
      return nullptr;
    }
  }
  return zvLoadPlugin(name);
}

// A bare name is a plugin name, looked for on the plugin search path only;
// a name with a separator is a path from the current directory.
zvPlugin* loadAsTyped(const char* name) {
  const bool bare = std::strpbrk(name, "/\\") == nullptr;
  OwnedText typed(bare ? xzvStrClone(name) : xzvGetExactName(name));
  return loadExamined(typed.get());
}

void checkPlugin(const char* name) {
  zvPlugin* plugin = loadAsTyped(name);
  if (plugin == nullptr) {
    if (json) {
      json->add(refusedReport(name));
      json->finish();
    }
    // The reason goes with the refusal: without it a user sees only
    // that the plugin is not taken, never why.
    char* reason = xzvDescribePluginLoadError();
    // fixed text up to the first line end; the reason line is the project's own
    std::fprintf(zvGetStderr(), "can't load plugin: %s\nreason: %s\n", name,
                 printablePluginText(reason).c_str());
    xzvFree(reason);
    zvExit(1);
  }
  reportPlugin(plugin);
  zvFreePlugin(plugin);
  // A version id is a line of its own, one per plugin, for scripts to read.
  if (!json && !settings.version_id) std::fputs("\n", zvGetStdout());  // fixed text
  // On a shared terminal, pipe or file the report must come before what
  // the next load writes to the error stream: its traces or its failure.
  std::fflush(zvGetStdout());
}

}  // namespace

int main(int argc, char** argv) {
  if (zvIsPluginScannerCall(argc, argv)) return zvRunPluginScanner(argc, argv);
  zvSetStdStreams(stdin, stdout, stderr);
  zvSetHelpMessage(&settings.help, "Check information of zvPlugin");  // fixed text
  zvOptions* options = _zvGetOptions(argc, argv, kNumOption, settings.table, 1, file_labels);
  // Plugin names reach the loader and the failure message as typed.
  zvKeepTypedFileNames(options, 1);
  zvGetOptionsValue(argc, argv, options);
  if (settings.version) {
    zvPrintProgramVersion("plugvet");
    return 0;
  }
  zvSetDebugLevel(settings.debug);

  if (settings.plugin_search_path != nullptr && settings.plugin_search_path[0] != '\0') {
    tracePluginSearchPathOption(settings.plugin_search_path);
    zvAppendPluginSearchPath(settings.plugin_search_path);
  }
  if (settings.json) json.emplace(zvGetStdout());
  if (settings.list) {
    if (!json) printSearchedDirectories(zvGetStdout());
    for (const PluginReport& report : listSearchPath()) {
      if (json) {
        json->add(report);
      } else {
        printListLine(zvGetStdout(), report);
      }
    }
  }
  while (const char* name = zvGetFile(options)) checkPlugin(name);
  if (json) json->finish();
  return 0;
}
