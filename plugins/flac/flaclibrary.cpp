/*
 * Keeps one table of libFLAC's functions for the whole process, filled through a lazy loader that
 * both functions below go through.
 */
#include "plugins/flac/flaclibrary.h"

#include "plugins/common/lazylibrary.h"

namespace zvflac {

namespace {

constexpr const char* kFiles[] = {"libFLAC.so.12", nullptr};
constexpr const char* kSymbols[] = {ZV_FLAC_SYMBOLS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<FlacLibrary>(kSymbols));

// Complete once loaded.
FlacLibrary library;
constinit zvplug::LazyLibrary lazy{kFiles, kSymbols, &library, zvplug::explainPlainly};

}  // namespace

const FlacLibrary* flacLibrary() noexcept { return zvplug::loadLibrary(lazy) ? &library : nullptr; }

// Attempts the load itself, so it need not follow a call to flacLibrary().
const char* flacFailure() noexcept {
  return flacLibrary() != nullptr ? nullptr : zvplug::loadFailure(lazy);
}

}  // namespace zvflac
