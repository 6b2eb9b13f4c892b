#include "plugins/flac/flaclibrary.h"

#include <cstdio>

#include "plugins/common/lazylibrary.h"

namespace zvflac {

namespace {

constexpr const char* kFiles[] = {"libFLAC.so.12", nullptr};
constexpr const char* kSymbols[] = {ZV_FLAC_SYMBOLS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<FlacLibrary>(kSymbols));

void explain(const zvplug::LoadFailure& failure, char* text, std::size_t size) {
  if (failure.symbol != nullptr) {
    std::snprintf(text, size, "%s lacks %s", failure.file, failure.symbol);
  } else {
    std::snprintf(text, size, "%s cannot be loaded: %s", failure.file,
                  failure.reason != nullptr ? failure.reason : "unknown reason");
  }
}

// Complete once loaded.
FlacLibrary library;
constinit zvplug::LazyLibrary lazy{kFiles, kSymbols, &library, explain};

}  // namespace

const FlacLibrary* flacLibrary() noexcept { return zvplug::loadLibrary(lazy) ? &library : nullptr; }

const char* flacFailure() noexcept {
  return flacLibrary() != nullptr ? nullptr : zvplug::loadFailure(lazy);
}

}  // namespace zvflac
