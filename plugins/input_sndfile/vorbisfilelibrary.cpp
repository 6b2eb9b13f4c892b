#include "plugins/input_sndfile/vorbisfilelibrary.h"

namespace zvsndin {

namespace {

constexpr const char* kFiles[] = {"libvorbisfile.so.3", nullptr};
constexpr const char* kSymbols[] = {ZV_VORBISFILE_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<VorbisFileLibrary>(kSymbols));

// Its failure is never shown: without the library, libsndfile reads the
// file as before.
VorbisFileLibrary library;
constinit zvplug::LazyLibrary lazy{kFiles, kSymbols, &library, zvplug::explainPlainly};

}  // namespace

const VorbisFileLibrary* vorbisFile() noexcept {
  return zvplug::loadLibrary(lazy) ? &library : nullptr;
}

}  // namespace zvsndin
