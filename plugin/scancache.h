// What earlier examinations of plugin files found, kept between runs in
// the user's cache folder ($XDG_CACHE_HOME/wavry/plugins, else
// ~/.cache/wavry/plugins). An entry holds for one state of one file: its
// device, inode, size and modification time, under this host's version. A
// cache that cannot be read, is of another version, is damaged or could
// have been written by others is not used; one that cannot be written is
// no error.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "plugin/scanner.h"

// A text as one blank-free field, every byte below '!', '%' and DEL as
// %XX, and back.
std::string escapedField(const std::string& text);
std::string unescapedField(const std::string& text);
// What an accepted examination learned of the record, as blank-separated
// fields, and read back; false when the fields are not whole.
std::string recordFields(const PluginExamination& examination);
bool readRecordFields(std::istream& in, PluginExamination* examination);

class PluginScanCache {
 public:
  // Reads the cache, when there is a usable one.
  PluginScanCache();
  // What the cache holds for path as it is now, if anything.
  std::optional<PluginExamination> find(const std::string& path) const;
  // Keeps what an examination found for path as it is now.
  void keep(const std::string& path, const PluginExamination& examination);
  // Writes the cache back when something was kept. Entries of other
  // search paths are carried over; those of files that are gone are not.
  void save();

 private:
  struct Entry {
    std::string path;
    std::string key;  // device, inode, size and time
    PluginExamination examination;
  };
  std::vector<Entry> entries_;
  bool changed_ = false;
};
