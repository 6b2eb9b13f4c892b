/*
 * Walks the command line against the player's option table to learn, ahead of the real parse,
 * whether the setup file is to be left out and which status the help ends with. Both answers come
 * from one walk that hands each argument to a callback. Separately, it compares settings with
 * fixed neutral values or the table's default texts to build the saved-settings note, and rewrites
 * a directory list entry by entry.
 */
#include "wavry/savedsettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "runtime/memory.h"
#include "runtime/paths.h"

namespace {

// The table entry argument names by its flag or long flag, or nullptr.
const zvOption* entryNamed(const PlayerOptions& settings, const char* argument) {
  for (const zvOption& entry : settings.table) {
    const bool flag = entry.flag != nullptr && std::strcmp(entry.flag, argument) == 0;
    if (flag || (entry.long_flag != nullptr && std::strcmp(entry.long_flag, argument) == 0))
      return &entry;
  }
  return nullptr;
}

// Calls seen with each argument that stands as an option, not as the value
// of the one before it. After "--" only files follow.
void forEachOption(const PlayerOptions& settings, int argc, char* const* argv,
                   const std::function<void(const char*, const zvOption*)>& seen) {
  // The bound is tested before argv is read, so an option whose value is absent at the end of the
  // line may step i past argc harmlessly.
  for (int i = 1; i < argc && argv[i] != nullptr && std::strcmp(argv[i], "--") != 0; ++i) {
    const zvOption* entry = entryNamed(settings, argv[i]);
    seen(argv[i], entry);
    // Only the low byte of type is compared. With "-o -nosetup", where "-o" takes a value,
    // "-nosetup" is skipped and never reaches seen.
    if (entry != nullptr && (entry->type & 0xFF) != ZV_TYPE_BOOLEAN) ++i;
  }
}

}  // namespace

bool asksForNoSetup(const PlayerOptions& settings, int argc, char* const* argv) {
  bool asked = false;
  forEachOption(settings, argc, argv, [&](const char* argument, const zvOption*) {
    for (const char* flag : {"-nosetup", "--help", "--version"})
      asked = asked || std::strcmp(argument, flag) == 0;
  });
  return asked;
}

int helpExitStatus(const PlayerOptions& settings, int argc, char* const* argv) {
  int status = 1;
  forEachOption(settings, argc, argv, [&](const char* argument, const zvOption* entry) {
    // Matched by variable, so either spelling counts, and later ones overwrite: "-h --help" gives
    // 0, "--help -h" gives 1.
    if (entry != nullptr && entry->value == &settings.help)
      status = std::strcmp(argument, "--help") == 0 ? 0 : 1;
  });
  return status;
}

namespace {

void addSetting(std::string& list, const char* key, const std::string& value) {
  list += (list.empty() ? "" : ", ") + std::string(key) + " " + value;
}

void addNumber(std::string& list, const char* key, double value) {
  char text[64];
  // %g keeps six significant digits, so 0.12345678 is shown as 0.123457.
  std::snprintf(text, sizeof text, "%g", value);
  addSetting(list, key, text);
}

// The default text of the entry whose variable is at variable.
const char* defaultOf(const PlayerOptions& settings, const void* variable) {
  for (const zvOption& entry : settings.table) {
    if (entry.value == variable) return entry.default_value != nullptr ? entry.default_value : "";
  }
  return "";
}

}  // namespace

std::string savedSettingsNote(const PlayerOptions& settings, const char* setup_file) {
  std::string list;
  if (settings.gain != 1.0) addNumber(list, "output_gain", settings.gain);
  if (settings.offset != 0.0) addNumber(list, "offset", settings.offset);
  if (settings.length != 0.0) addNumber(list, "length", settings.length);
  if (settings.interval != 0.0) addNumber(list, "interval", settings.interval);
  // An entry without default text yields "", which atol turns into 0, so any nonzero length is
  // then listed.
  if (settings.buffer_length != std::atol(defaultOf(settings, &settings.buffer_length)))
    addSetting(list, "buffer_length", std::to_string(settings.buffer_length));
  if (std::strcmp(settings.output_plugin, defaultOf(settings, settings.output_plugin)) != 0)
    addSetting(list, "output_plugin", settings.output_plugin);
  if (settings.plugin_path != nullptr && settings.plugin_path[0] != '\0')
    addSetting(list, "plugin_path", settings.plugin_path);
  if (list.empty() || setup_file == nullptr) return {};
  return "Saved settings from " + std::string(setup_file) + ": " + list +
         " (-nosetup runs without them)\n";
}

std::string absolutePathList(const char* list) {
  std::string absolute;
  for (int i = 0;; ++i) {
    OwnedText entry(xzvGetPathListItem(list, i));
    if (entry == nullptr) return absolute;
    // Added only between entries, so the result neither starts nor ends with a separator of its
    // own.
    if (!absolute.empty()) absolute += ';';
    absolute += entry.get();
  }
}
