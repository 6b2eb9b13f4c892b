#include "plugins/sndfile/sndfilelibrary.h"

#include <fcntl.h>
#include <unistd.h>
#include <sndfile.h>

#include <cerrno>
#include <cstdio>

#include "plugins/common/lazylibrary.h"

namespace zvsnd {

namespace {

// --- The library, loaded on first use -------------------------------------------

// Every run test-loads every plugin, and writing a plain WAV has no use for
// libsndfile and the seven codec libraries it links, so the plugins do not
// link it but load it when they first need it.
#define ZV_SNDFILE_FUNCTIONS(X)                                                             \
  X(sf_open) X(sf_open_fd) X(sf_open_virtual) X(sf_close) X(sf_error) X(sf_strerror)        \
  X(sf_command) X(sf_format_check) X(sf_seek) X(sf_get_string) X(sf_set_string)             \
  X(sf_read_short) X(sf_read_int) X(sf_read_double) X(sf_write_short) X(sf_write_int)       \
  X(sf_write_float) X(sf_write_double)

struct Library {
  ZV_SNDFILE_FUNCTIONS(ZV_LAZY_POINTER)
};

constexpr const char* kSoname = "libsndfile.so.1";
constexpr const char* kFiles[] = {kSoname, nullptr};
constexpr const char* kSymbols[] = {ZV_SNDFILE_FUNCTIONS(ZV_LAZY_NAME) nullptr};
static_assert(zvplug::tableFits<Library>(kSymbols));

// Complete once loaded; a file is only open after that.
Library library;
constinit zvplug::LazyLibrary lazy{kFiles, kSymbols, &library, zvplug::explainPlainly};

const Library* sndfile() noexcept { return zvplug::loadLibrary(lazy) ? &library : nullptr; }

}  // namespace

const char* sndfileFailure() noexcept {
  return sndfile() != nullptr ? nullptr : zvplug::loadFailure(lazy);
}

}  // namespace zvsnd

// --- The functions the plugins call ------------------------------------------------

// Without the library nothing opens, so only the calls that take no open
// file reach the answers given here for it.
using zvsnd::sndfile;

namespace {

// libsndfile and the codec libraries under it print some of what they find
// to standard error as they open a file (mpg123 the size a cut MP3's Xing
// header states); the plugins give their reasons through the host, so
// those lines are put on /dev/null while a file opens. errno is kept: the
// callers read it for the system's reason of a failed open.
class QuietStderr {
 public:
  QuietStderr() : saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    const int kept_errno = errno;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    errno = kept_errno;
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

extern "C" {

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info) {
  const auto* lib = sndfile();
  if (lib == nullptr) return nullptr;
  const QuietStderr quiet;
  return lib->sf_open(path, mode, info);
}

SNDFILE* sf_open_fd(int fd, int mode, SF_INFO* info, int close_desc) {
  const auto* lib = sndfile();
  if (lib == nullptr) return nullptr;
  const QuietStderr quiet;
  return lib->sf_open_fd(fd, mode, info, close_desc);
}

SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user_data) {
  const auto* lib = sndfile();
  if (lib == nullptr) return nullptr;
  const QuietStderr quiet;
  return lib->sf_open_virtual(io, mode, info, user_data);
}

int sf_close(SNDFILE* file) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_close(file) : 0;
}

int sf_error(SNDFILE* file) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_error(file) : SF_ERR_SYSTEM;
}

const char* sf_strerror(SNDFILE* file) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_strerror(file) : zvsnd::sndfileFailure();
}

int sf_command(SNDFILE* file, int command, void* data, int datasize) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_command(file, command, data, datasize) : SF_ERR_SYSTEM;
}

int sf_format_check(const SF_INFO* info) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_format_check(info) : SF_FALSE;
}

sf_count_t sf_seek(SNDFILE* file, sf_count_t frames, int whence) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_seek(file, frames, whence) : -1;
}

const char* sf_get_string(SNDFILE* file, int str_type) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_get_string(file, str_type) : nullptr;
}

int sf_set_string(SNDFILE* file, int str_type, const char* str) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_set_string(file, str_type, str) : SF_ERR_SYSTEM;
}

sf_count_t sf_read_short(SNDFILE* file, short* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_read_short(file, ptr, items) : 0;
}

sf_count_t sf_read_int(SNDFILE* file, int* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_read_int(file, ptr, items) : 0;
}

sf_count_t sf_read_double(SNDFILE* file, double* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_read_double(file, ptr, items) : 0;
}

sf_count_t sf_write_short(SNDFILE* file, const short* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_write_short(file, ptr, items) : 0;
}

sf_count_t sf_write_int(SNDFILE* file, const int* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_write_int(file, ptr, items) : 0;
}

sf_count_t sf_write_float(SNDFILE* file, const float* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_write_float(file, ptr, items) : 0;
}

sf_count_t sf_write_double(SNDFILE* file, const double* ptr, sf_count_t items) {
  const auto* lib = sndfile();
  return lib != nullptr ? lib->sf_write_double(file, ptr, items) : 0;
}

}  // extern "C"
