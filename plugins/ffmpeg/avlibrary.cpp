#include "plugins/ffmpeg/avlibrary.h"

#include <cstdio>

namespace zvav {

namespace {

#define ZV_AV_TEXT(x) #x
#define ZV_AV_SONAME(name, major) "lib" name ".so." ZV_AV_TEXT(major)

// The versions the headers describe: a library of another major version
// lays its structures out differently, so it is not looked for.
constexpr const char* kFiles[] = {ZV_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                                  ZV_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                  ZV_AV_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), nullptr};

#undef ZV_AV_SONAME
#undef ZV_AV_TEXT

constexpr const char* kSymbols[] = {ZV_AV_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<Library>(kSymbols));

Library table;

void explain(const zvplug::LoadFailure& failure, char* text, std::size_t size) {
  if (failure.symbol != nullptr) {
    std::snprintf(text, size, "FFmpeg's libraries lack %s", failure.symbol);
  } else {
    std::snprintf(text, size, "FFmpeg's %s cannot be loaded: %s", failure.file,
                  failure.reason != nullptr ? failure.reason : "unknown reason");
  }
}

// The libraries' own messages would go to the user's terminal in the
// middle of the player's; the plugin reports failures itself.
void quieten() { table.av_log_set_level(AV_LOG_QUIET); }

constinit zvplug::LazyLibrary lazy{kFiles, kSymbols, &table, explain, quieten};

}  // namespace

const Library* library() noexcept { return zvplug::loadLibrary(lazy) ? &table : nullptr; }

const char* loadFailure() noexcept { return zvplug::loadFailure(lazy); }

}  // namespace zvav
