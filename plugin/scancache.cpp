// The cache file: a heading line with the host's version, one line per
// file examined, and a last line with the count and a checksum of all
// before it. Texts are written with every byte below '!', '%' and DEL as
// %XX, so that fields are split at blanks.
#include "plugin/scancache.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "plugin/plugin.h"
#include "plugin/traces.h"
#include "runtime/platform.h"

namespace {

constexpr const char* kHeading = "zv-plugin-cache 2 " ZV_PROGRAM_VERSION " plugin system ";
// More entries than any search path holds: the cache keeps entries of
// other search paths, up to this many.
constexpr std::size_t kMaxEntries = 4096;
// More value-taking flags than any plugin declares.
constexpr std::size_t kMaxFlags = 2048;

std::string heading() { return kHeading + std::to_string(ZV_PLUGIN_SYSTEM_VERSION); }

std::string cachePath() {
  char dir[ZV_PATH_SIZE];
  if (!platformCacheDir(dir, sizeof dir)) return "";
  return std::string(dir) + "/wavry/plugins";
}

std::uint64_t checksum(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The key of path as it is now; empty when it cannot be had.
std::string keyOf(const std::string& path) {
  PlatformFileIdentity id;
  if (!platformFileIdentity(path.c_str(), &id)) return "";
  return std::to_string(id.device) + ":" + std::to_string(id.inode) + ":" +
         std::to_string(id.size) + ":" + std::to_string(id.mtime_ns);
}

// The cache's text when it is whole: its last line counts its lines and
// sums what comes before it.
bool readWhole(const std::string& path, std::string* body) {
  if (platformOthersWhoMayChange(path.c_str()) != PlatformOthers::kNobody) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.empty() || text.back() != '\n') return false;
  const std::size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string::npos) return false;
  *body = text.substr(0, last + 1);
  char expected[64];
  std::snprintf(expected, sizeof expected, "end %016" PRIx64 "\n", checksum(*body));
  return text.compare(last + 1, std::string::npos, expected) == 0;
}

// The cache folder and its wavry directory, made private when missing.
bool makeCacheDirs(const std::string& path) {
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string base = dir.substr(0, dir.rfind('/'));
  for (const std::string& made : {base, dir}) {
    bool is_dir = false;
    if (platformFileInfo(made.c_str(), &is_dir, nullptr) && is_dir) continue;
    if (!platformMakeDir(made.c_str())) return false;
  }
  return true;
}

}  // namespace

std::string escapedField(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c <= ' ' || c == '%' || c == 0x7F) {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "%" : out;  // a lone '%' is the empty text
}

std::string unescapedField(const std::string& text) {
  if (text == "%") return "";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string recordFields(const PluginExamination& examination) {
  std::string fields = std::to_string(examination.priority) + " " +
                       std::to_string(examination.device_type) + " " +
                       (examination.reads ? "1" : "0") + " " + (examination.writes ? "1" : "0") +
                       " " + std::to_string(examination.value_flags.size());
  for (const std::string& flag : examination.value_flags) fields += " " + escapedField(flag);
  return fields;
}

bool readRecordFields(std::istream& in, PluginExamination* examination) {
  int reads = 0, writes = 0;
  std::size_t count = 0;
  if (!(in >> examination->priority >> examination->device_type >> reads >> writes >> count) ||
      count > kMaxFlags)
    return false;
  examination->reads = reads != 0;
  examination->writes = writes != 0;
  examination->value_flags.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::string flag;
    if (!(in >> flag)) return false;
    examination->value_flags.push_back(unescapedField(flag));
  }
  return true;
}

PluginScanCache::PluginScanCache() {
  std::string body;
  if (!readWhole(cachePath(), &body)) return;
  std::istringstream lines(body);
  std::string line;
  if (!std::getline(lines, line) || line != heading()) return;
  std::vector<Entry> read;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Entry entry;
    std::string path, detail;
    int outcome = 0;
    if (!(fields >> path >> entry.key >> outcome >> entry.examination.code >> detail) ||
        outcome < 0 || outcome > 1 || !readRecordFields(fields, &entry.examination))
      return;  // damaged: nothing of it is used
    entry.path = unescapedField(path);
    entry.examination.outcome = outcome == 0 ? PluginExamination::Outcome::kAccepted
                                             : PluginExamination::Outcome::kRefused;
    entry.examination.detail = unescapedField(detail);
    read.push_back(std::move(entry));
  }
  entries_ = std::move(read);
}

std::optional<PluginExamination> PluginScanCache::find(const std::string& path) const {
  const std::string key = keyOf(path);
  if (key.empty()) return std::nullopt;
  for (const Entry& entry : entries_) {
    if (entry.path == path && entry.key == key) return entry.examination;
  }
  return std::nullopt;
}

void PluginScanCache::keep(const std::string& path, const PluginExamination& examination) {
  if (examination.outcome == PluginExamination::Outcome::kUnexamined || !examination.lasting)
    return;
  const std::string key = keyOf(path);
  if (key.empty()) return;
  std::erase_if(entries_, [&path](const Entry& entry) { return entry.path == path; });
  entries_.push_back({path, key, examination});
  changed_ = true;
}

void PluginScanCache::save() {
  if (!changed_) return;
  // A file that is gone takes its entry with it.
  std::erase_if(entries_, [](const Entry& entry) { return keyOf(entry.path).empty(); });
  if (entries_.size() > kMaxEntries) entries_.erase(entries_.begin(), entries_.end() - kMaxEntries);
  std::string body = heading() + "\n";
  for (const Entry& entry : entries_) {
    const bool accepted = entry.examination.outcome == PluginExamination::Outcome::kAccepted;
    body += escapedField(entry.path) + " " + entry.key + " " + (accepted ? "0" : "1") + " " +
            std::to_string(entry.examination.code) + " " + escapedField(entry.examination.detail) +
            " " + recordFields(entry.examination) + "\n";
  }
  char end[64];
  std::snprintf(end, sizeof end, "end %016" PRIx64 "\n", checksum(body));
  const std::string path = cachePath();
  if (path.empty() || !makeCacheDirs(path)) return;
  char temp[ZV_PATH_SIZE];
  std::FILE* out = platformCreateTempFileBeside(path.c_str(), temp, sizeof temp);
  if (out == nullptr) {
    traceScanCacheNotWritten(path.c_str());
    return;
  }
  const bool written = std::fputs(body.c_str(), out) >= 0 && std::fputs(end, out) >= 0;
  if (std::fclose(out) != 0 || !written || !platformReplaceFile(temp, path.c_str())) {
    std::remove(temp);
    traceScanCacheNotWritten(path.c_str());
  }
}
