#include "wavry/savedsettings.h"

#include <cstdio>
#include <cstring>

bool asksForNoSetup(int argc, char* const* argv) {
  // After "--" only files follow.
  for (int i = 1; i < argc && argv[i] != nullptr && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "-nosetup") == 0) return true;
  }
  return false;
}

namespace {

void addSetting(std::string& list, const char* key, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%s %g", list.empty() ? "" : ", ", key, value);
  list += text;
}

}  // namespace

std::string savedSettingsNote(const PlayerOptions& settings, const char* setup_file) {
  std::string list;
  if (settings.gain != 1.0) addSetting(list, "output_gain", settings.gain);
  if (settings.offset != 0.0) addSetting(list, "offset", settings.offset);
  if (settings.length != 0.0) addSetting(list, "length", settings.length);
  if (settings.interval != 0.0) addSetting(list, "interval", settings.interval);
  if (list.empty() || setup_file == nullptr) return {};
  return "Saved settings from " + std::string(setup_file) + ": " + list +
         " (-nosetup runs without them)\n";
}
