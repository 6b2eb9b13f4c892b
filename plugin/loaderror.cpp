// Why the last zvLoadPlugin refused its plugin: a code set where the load
// gave up, a detail naming what the code alone cannot (the places searched,
// the loader's text, the export, the versions), and one table of texts.
#include <cstdarg>
#include <cstdio>

#include "plugin/loaderror.h"
#include "runtime/memory.h"

namespace {

constexpr const char* kLoadErrorTexts[] = {
    /* ZV_LOAD_OK */ "loaded",
    /* ZV_LOAD_NO_NAME */ "no plugin name given",
    /* ZV_LOAD_NOT_FOUND */ "not found",
    /* ZV_LOAD_NOT_LIBRARY */ "not a loadable library",
    /* ZV_LOAD_MISSING_EXPORT */ "missing export",
    /* ZV_LOAD_SYSTEM_TOO_OLD */ "plugin system version too old",
    /* ZV_LOAD_HOST_VERSION */ "asks for a host version this host is not",
    /* ZV_LOAD_NO_RECORD */ "record refused",
    /* ZV_LOAD_INIT_FAILED */ "the plugin's init failed",
    /* ZV_LOAD_HOST_DATA_SET */ "record arrives with host_data already set",
    /* ZV_LOAD_BAD_RECORD */ "record malformed",
    /* ZV_LOAD_WRITABLE */ "writable by other users",
    /* ZV_LOAD_FOREIGN_OWNER */ "owned by another user",
    /* ZV_LOAD_CRASHED */ "crashed while being examined",
    /* ZV_LOAD_NO_ANSWER */ "did not answer",
};
static_assert(sizeof kLoadErrorTexts / sizeof kLoadErrorTexts[0] == ZV_LOAD_NUM_ERROR,
              "every load-error code has a text");

// Room for a formatted message.
constexpr int kDetailSize = 1024;

zvLoadError load_error = ZV_LOAD_OK;
char load_error_detail[kDetailSize];

}  // namespace

void clearPluginLoadError() {
  load_error = ZV_LOAD_OK;
  load_error_detail[0] = '\0';
}

void setPluginLoadError(zvLoadError code, const char* format, ...) {
  load_error = code;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(load_error_detail, sizeof load_error_detail, format, args);
  va_end(args);
}

int zvGetPluginLoadError(void) { return load_error; }

const char* zvGetPluginLoadErrorDetail(void) { return load_error_detail; }

const char* zvPluginLoadErrorText(int code) {
  if (code < 0 || code >= ZV_LOAD_NUM_ERROR) return "unknown load error";
  return kLoadErrorTexts[code];
}

char* xzvDescribePluginLoadError(void) {
  const char* text = zvPluginLoadErrorText(load_error);
  if (load_error_detail[0] == '\0') return xzvStrClone(text);
  // These texts go on into their detail: "did not answer within 2 s".
  const bool continued = load_error == ZV_LOAD_CRASHED || load_error == ZV_LOAD_NO_ANSWER;
  return xjoinText({text, continued ? " " : ": ", load_error_detail});
}
