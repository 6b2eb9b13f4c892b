// The version gate: runs before any other code of the plugin.
#include "plugin/versioncheck.h"

#include <optional>

#include "plugin/library.h"
#include "runtime/diagnostics.h"
#include "zv/plugin.h"

namespace {

// What the traces print for a missing export.
constexpr long kNoVersion = -1;

// The result of a version export; nothing when it is missing.
std::optional<long> callVersionExport(void* library, const char* symbol) {
  void* address = zvGetSymbolAddress(library, symbol);
  if (address == nullptr) return std::nullopt;
  // Both exports are called through this one function type, so each must keep that signature; the
  // symbol lookup cannot check it.
  return reinterpret_cast<zvPluginSystemVersionFunc>(address)();
}

}  // namespace

// Accepts a library whose system version is not below the host's oldest and whose supported
// version is not above the host's own; equal values pass. A failed first test does not return
// early, so the closing trace can show both numbers.
bool checkPluginVersion(void* library) {
  bool accepted = true;
  const std::optional<long> system = callVersionExport(library, "zvPluginSystemVersion");
  const long system_version = system.value_or(kNoVersion);
  if (!system || system_version < ZV_PLUGIN_OLDEST_SYSTEM_VERSION) {
    zvDebug(10, "checkPluginVersion", "old plugin file\n");
    accepted = false;
  }
  zvDebug(80, "checkPluginVersion", "system version = %ld\n", system_version);
  const std::optional<long> supported = callVersionExport(library, "zvPluginSupportedVersion");
  const long supported_version = supported.value_or(kNoVersion);
  // A missing export needs its own test: kNoVersion is -1, which is not above a host version of 0
  // or more, so the comparison alone would let it pass.
  if (!supported || supported_version > ZV_PLUGIN_SYSTEM_VERSION) {
    zvDebug(10, "checkPluginVersion", "unsupported plugin file\n");
    accepted = false;
  }
  zvDebug(80, "checkPluginVersion", "supported version = %ld\n", supported_version);
  if (!accepted) {
    zvDebug(10, "checkPluginVersion",
            "plugin system version %ld, needs host %ld; this host is %ld and accepts system "
            "version %ld or later\n",
            system_version, supported_version, static_cast<long>(ZV_PLUGIN_SYSTEM_VERSION),
            static_cast<long>(ZV_PLUGIN_OLDEST_SYSTEM_VERSION));
  }
  return accepted;
}
