// Listing the plugin files of the search path with what each one is.
#include "plugvet/listing.h"

#include "plugin/scanner.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

void collectPath(const char* path, void* data) {
  static_cast<std::vector<std::string>*>(data)->emplace_back(path);
}

PluginReport reportFile(const std::string& path, const PluginExamination& examination,
                        const PluginReport* first_of_name) {
  if (first_of_name != nullptr && first_of_name->status == PluginStatus::kLoaded) {
    PluginReport shadowed;
    shadowed.path = path;
    shadowed.name = first_of_name->name;
    shadowed.status = PluginStatus::kShadowed;
    shadowed.lookup = first_of_name->path;
    return shadowed;
  }
  PluginReport report;
  if (examination.tookDownItsProcess()) {
    recordExaminationRefusal(examination);
    report = refusedReport(path);
  } else {
    zvPlugin* plugin = zvLoadPlugin(path.c_str());
    report = plugin != nullptr ? loadedReport(plugin) : refusedReport(path);
    zvFreePlugin(plugin);
  }
  // A lookup of the name stops at the first file of it, even a refused one.
  report.lookup = first_of_name != nullptr ? first_of_name->path : path;
  return report;
}

// The directory part of a path, up to its last separator.
std::string_view dirPart(const std::string& path) {
  return std::string_view(path).substr(0, path.rfind('/') + 1);
}

// Within each directory, the files by name: the order a directory lists
// them in is the file system's own.
void sortWithinDirectories(std::vector<std::string>& paths) {
  for (auto first = paths.begin(); first != paths.end();) {
    const auto last = std::find_if(first, paths.end(), [first](const std::string& path) {
      return dirPart(path) != dirPart(*first);
    });
    std::sort(first, last);
    first = last;
  }
}

}  // namespace

std::vector<PluginReport> listSearchPath() {
  std::vector<std::string> paths;
  zvForEachPluginFile(collectPath, &paths);
  sortWithinDirectories(paths);
  // Each file is loaded here only after a process of its own survived it.
  const std::vector<PluginExamination> examinations = examinePluginFiles(paths);
  std::vector<PluginReport> reports;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string name = pluginNameOf(paths[i]);
    const auto first = std::find_if(reports.begin(), reports.end(),
                                    [&name](const PluginReport& r) { return r.name == name; });
    reports.push_back(
        reportFile(paths[i], examinations[i], first != reports.end() ? &*first : nullptr));
  }
  return reports;
}
