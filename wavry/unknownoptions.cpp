#include "wavry/unknownoptions.h"

#include <vector>

#include "options/options.h"
#include "options/values.h"
#include "runtime/diagnostics.h"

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

}  // namespace

void warnUnknownOptions(int argc, char* const* argv, const zvOptions* player,
                        std::initializer_list<zvPlugin*> plugins) {
  const KnownTables known(player, plugins);
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (!isOption(argv[i])) continue;
    const zvOption* entry = known.entryFor(argv[i]);
    if (entry == nullptr) {
      zvWarning("Unknown option: %s (ignored)\n", argv[i]);
    } else if (optionTypeCode(entry) != ZV_TYPE_BOOLEAN) {
      ++i;  // its value, whatever it looks like
    }
  }
}
