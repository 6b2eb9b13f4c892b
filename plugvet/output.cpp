// The text and JSON forms of plugvet's reports.
#include "plugvet/output.h"

#include <string>

#include "plugin/plugintext.h"
#include "runtime/memory.h"

namespace {

const char* statusText(PluginStatus status) {
  switch (status) {
    case PluginStatus::kLoaded:
      return "loaded";
    case PluginStatus::kShadowed:
      return "shadowed";
    case PluginStatus::kRefused:
      // Leaves the switch for the shared return below, so a value outside the enumerators also
      // reads as refused.
      break;
  }
  return "refused";
}

std::string deviceText(const std::optional<int>& device_type) {
  if (!device_type) return "no device";
  if (*device_type == 0) return "file device";
  if (*device_type == 1) return "audio device";
  return "device " + std::to_string(*device_type);
}

std::string typesText(const std::vector<std::string>& types) {
  if (types.empty()) return "no file types";
  std::string text = "types";
  // A space comes before the first type and a bare comma before each later one: wav and aiff give
  // "types wav,aiff".
  for (std::size_t i = 0; i < types.size(); ++i) text += (i == 0 ? " " : ",") + types[i];
  return text;
}

// What a lookup of the name takes, when that is another file.
std::string lookupText(const PluginReport& report) {
  // An unknown lookup, or one that takes this very file, gives empty text, so the caller can
  // append the result unconditionally.
  if (!report.lookup || *report.lookup == report.path) return "";
  return "; a lookup of " + report.name + " takes " + *report.lookup;
}

// --- JSON ---

std::string quoted(const std::string& text) { return jsonPluginText(text); }

// An absent text becomes the bare word null, while a present but empty one stays a quoted string,
// so a reader can tell them apart.
std::string orNull(const std::optional<std::string>& text) { return text ? quoted(*text) : "null"; }

std::string orNull(const std::optional<int>& number) {
  return number ? std::to_string(*number) : "null";
}

std::string typesArray(const std::vector<std::string>& types) {
  std::string json = "[";
  for (std::size_t i = 0; i < types.size(); ++i) json += (i == 0 ? "" : ", ") + quoted(types[i]);
  return json + "]";
}

std::string jsonObject(const PluginReport& report) {
  // Derived from version_id, so the two keys are null together; 1003 gives "1.3" here and 1003
  // there.
  const std::optional<std::string> version =
      report.version_id ? std::optional<std::string>(versionText(*report.version_id))
                        : std::nullopt;
  // Every key is written whatever the status; absent values become null, and absent file types an
  // empty array.
  return "{\"name\": " + quoted(report.name) + ", \"path\": " + quoted(report.path) +
         ", \"kind\": " + orNull(report.kind) + ", \"version\": " + orNull(version) +
         ", \"version_id\": " + orNull(report.version_id) +
         ", \"device_type\": " + orNull(report.device_type) +
         ", \"file_types\": " + typesArray(report.file_types) + ", \"status\": " +
         quoted(statusText(report.status)) + ", \"code\": " + std::to_string(report.code) +
         ", \"reason\": " + orNull(report.reason) + ", \"lookup\": " + orNull(report.lookup) +
         ", \"description\": " + orNull(report.description) +
         ", \"information\": " + orNull(report.information) + "}";
}

}  // namespace

void printSearchedDirectories(std::FILE* out) {
  // No count is asked for: the loop ends at the first index that yields no directory.
  for (int i = 0;; ++i) {
    char* reason = nullptr;
    OwnedText dir(xzvGetPluginDir(i, &reason));
    // Owns the reason before the return below, so that neither way out has to free it.
    OwnedText why(reason);
    if (!dir) return;
    const std::string line = std::string("directory ") + dir.get() + ": " + why.get();
    std::fprintf(out, "%s\n", printablePluginText(line).c_str());
  }
}

void printListLine(std::FILE* out, const PluginReport& report) {
  std::string line = report.name + " " + report.path + ": ";
  if (report.status == PluginStatus::kLoaded) {
    line += report.kind.value_or("") + ", version " + versionText(report.version_id.value_or(0)) +
            ", " + deviceText(report.device_type) + ", " + typesText(report.file_types) +
            "; loaded";
  } else if (report.status == PluginStatus::kShadowed) {
    line += "shadowed";
  } else {
    line += "refused: " + report.reason.value_or("");
  }
  // Cleaned as one line, since names, paths and reasons come from outside; the line end is added
  // afterwards so that it stays a real one.
  std::fprintf(out, "%s\n", printablePluginText(line + lookupText(report)).c_str());
}

JsonReports::JsonReports(std::FILE* out) : out_(out) { std::fputs("[", out_); }

void JsonReports::add(const PluginReport& report) {
  // The comma goes before each object but the first, so the last one needs no special case.
  std::fprintf(out_, "%s\n%s", first_ ? "" : ",", jsonObject(report).c_str());
  first_ = false;
}

// No destructor does this, so each way out must call it, as checkPlugin does before zvExit. With
// no reports the output is still a valid empty array.
void JsonReports::finish() { std::fputs("\n]\n", out_); }
