// Gathering a plugin's report from its handle or from the refusal of its
// load. The I/O fields are read from the record itself: plugvet checks
// plugins without the I/O layer.
#include "plugvet/report.h"

#include "runtime/memory.h"
#include "runtime/paths.h"
#include "zv/pluginio.h"

namespace {

std::optional<std::string> textOf(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

bool isIoPlugin(zvPlugin* plugin) {
  for (const char* kind : {ZV_PLUGIN_TYPE_INPUT, ZV_PLUGIN_TYPE_OUTPUT, ZV_PLUGIN_TYPE_RW}) {
    if (zvEqPluginType(plugin, kind) == ZV_TRUE) return true;
  }
  return false;
}

// The device and file types of an I/O record; the host checked at load
// that its type list ends.
void addIoFields(zvPlugin* plugin, PluginReport& report) {
  if (!isIoPlugin(plugin)) return;
  const auto* io = reinterpret_cast<const zvIoPluginRec*>(zvGetPluginRecord(plugin));
  report.device_type = io->device_type;
  for (int i = 0; io->file_type_list != nullptr && io->file_type_list[i] != nullptr; ++i) {
    report.file_types.emplace_back(io->file_type_list[i]);
  }
}

}  // namespace

std::string pluginNameOf(const std::string& path) {
  OwnedText base(xzvGetBaseName(path.c_str()));
  if (!base) return "";
  zvRemoveSuffix(base.get(), nullptr);
  return base.get();
}

PluginReport loadedReport(zvPlugin* plugin) {
  PluginReport report;
  report.path = zvGetPluginName(plugin);
  report.name = pluginNameOf(report.path);
  report.status = PluginStatus::kLoaded;
  report.lookup = report.path;
  report.kind = textOf(zvGetPluginType(plugin));
  report.version_id = zvGetPluginVersionId(plugin);
  report.description = textOf(zvGetPluginDescription(plugin));
  report.information = textOf(zvGetPluginInformation(plugin));
  addIoFields(plugin, report);
  return report;
}

PluginReport refusedReport(const std::string& given) {
  PluginReport report;
  report.path = given;
  report.name = pluginNameOf(given);
  report.status = PluginStatus::kRefused;
  report.code = zvGetPluginLoadError();
  OwnedText reason(xzvDescribePluginLoadError());
  report.reason = reason.get();
  return report;
}

std::string versionText(int version_id) {
  int version = version_id / 1000;
  int revision = version_id % 1000;
  return std::to_string(version) + "." + std::to_string(revision);
}
