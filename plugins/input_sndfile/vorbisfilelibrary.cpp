#include "plugins/input_sndfile/vorbisfilelibrary.h"

#include <cstdio>

namespace zvsndin {

namespace {

constexpr const char* kFiles[] = {"libvorbisfile.so.3", nullptr};
constexpr const char* kSymbols[] = {ZV_VORBISFILE_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<VorbisFileLibrary>(kSymbols));

// Never shown: without the library, libsndfile reads the file as before.
void explain(const zvplug::LoadFailure& failure, char* text, std::size_t size) {
  std::snprintf(text, size, "%s: %s", failure.file,
                failure.symbol != nullptr ? failure.symbol : "cannot be loaded");
}

VorbisFileLibrary library;
constinit zvplug::LazyLibrary lazy{kFiles, kSymbols, &library, explain};

}  // namespace

const VorbisFileLibrary* vorbisFile() noexcept {
  return zvplug::loadLibrary(lazy) ? &library : nullptr;
}

}  // namespace zvsndin
