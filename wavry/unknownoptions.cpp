#include "wavry/unknownoptions.h"

#include <cstdint>
#include <vector>

#include "options/options.h"
#include "options/values.h"
#include "runtime/diagnostics.h"
#include "runtime/platform.h"

namespace {

// The option tables to look in: the player's, then each plugin's.
class KnownTables {
 public:
  KnownTables(const zvOptions* player, std::initializer_list<zvPlugin*> plugins) {
    tables_.push_back(player);
    for (zvPlugin* plugin : plugins) {
      zvOptions* options = plugin != nullptr ? zvGetPluginOptions(plugin) : nullptr;
      if (options == nullptr) continue;
      plugins_.push_back({plugin, options});
      tables_.push_back(options);
    }
  }
  // The plugins keep their objects: each is handed back, unchanged.
  ~KnownTables() {
    for (const Borrowed& borrowed : plugins_) zvSetPluginOptions(borrowed.plugin, borrowed.options);
  }
  KnownTables(const KnownTables&) = delete;
  KnownTables& operator=(const KnownTables&) = delete;

  // The entry that argument names in the first table that knows it, or NULL.
  const zvOption* entryFor(const char* argument) const {
    for (const zvOptions* options : tables_) {
      const int found = flagEq(options, argument);
      if (found >= 0) return &options->table[found];
    }
    return nullptr;
  }

 private:
  struct Borrowed {
    zvPlugin* plugin;
    zvOptions* options;
  };
  std::vector<const zvOptions*> tables_;
  std::vector<Borrowed> plugins_;
};

bool isOption(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

bool hasUnknownOption(int argc, char* const* argv, const zvOptions* player) {
  const int end = zvEndOfOptions(argc, argv, player, 1);
  for (int i = 1; i < end; ++i) {
    if (isOption(argv[i]) && flagEq(player, argv[i]) < 0) return true;
  }
  return false;
}

int isPluginValueFlag(const char* option, void* /*data*/) { return zvIsPluginValueFlag(option); }

// Whether argument takes the next one along: the player's own entry
// decides for its flags, any plugin's value type for the others.
bool takesValue(const zvOptions* player, const zvOption* entry, const char* argument) {
  const int own = flagEq(player, argument);
  if (own >= 0) return optionTypeCode(&player->table[own]) != ZV_TYPE_BOOLEAN;
  return (entry != nullptr && optionTypeCode(entry) != ZV_TYPE_BOOLEAN) ||
         zvIsPluginValueFlag(argument) == ZV_TRUE;
}

// An unknown option that names a file is most likely an input whose name
// begins with '-'.
bool namesFile(const char* argument) {
  bool is_dir = false;
  std::uint64_t size = 0;
  return platformFileInfo(argument, &is_dir, &size) && !is_dir;
}

void nameFileTakenAsOption(const char* argument) {
  zvWarning("%s is not an option; to convert a file of that name, write -- %s or ./%s\n",
            argument, argument, argument);  // fixed text
}

}  // namespace

void takeFilesPastPluginValues(int argc, char* const* argv, zvOptions* player) {
  // Without a file or an option of others there is nothing to take again,
  // and no reason to scan the plugin directories before the first input.
  if (player->file_count == 0 || !hasUnknownOption(argc, argv, player)) return;
  zvRetakeFiles(argc, argv, player, isPluginValueFlag, nullptr);
}

void warnUnknownOptions(int argc, char* const* argv, const zvOptions* player,
                        std::initializer_list<zvPlugin*> plugins, bool quiet) {
  const KnownTables known(player, plugins);
  const int end = zvEndOfOptions(argc, argv, player, 1);
  for (int i = 1; i < end; ++i) {
    if (!isOption(argv[i])) continue;
    const zvOption* entry = known.entryFor(argv[i]);
    if (entry == nullptr && namesFile(argv[i])) {
      nameFileTakenAsOption(argv[i]);
    } else if (entry == nullptr && !quiet) {
      zvWarning("Unknown option: %s (ignored)\n", argv[i]);
    }
    if (takesValue(player, entry, argv[i])) ++i;  // its value, whatever it looks like
  }
}

void nameFilesTakenAsOptions(int argc, char* const* argv, const zvOptions* player) {
  const int end = zvEndOfOptions(argc, argv, player, 1);
  for (int i = 1; i < end; ++i) {
    const int own = flagEq(player, argv[i]);
    if (own >= 0 && optionTypeCode(&player->table[own]) != ZV_TYPE_BOOLEAN) ++i;
    if (own < 0 && isOption(argv[i]) && namesFile(argv[i])) nameFileTakenAsOption(argv[i]);
  }
}
