// POSIX and glibc backend of the platform layer.
#include "runtime/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#if __has_include(<sys/platform/x86.h>)
#if defined(__clang__)
// glibc's header (2.36 among others) names its results _Bool, which GCC
// takes in C++ and clang does not.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Copies text into buf when it fits whole; a cut path would name another file.
bool copyWhole(char* buf, int size, const char* text) {
  if (buf == nullptr || size <= 0 || text == nullptr) return false;
  std::size_t len = std::strlen(text);
  if (len >= static_cast<std::size_t>(size)) return false;
  std::memcpy(buf, text, len + 1);
  return true;
}

bool isSetAndNotEmpty(const char* value) { return value != nullptr && value[0] != '\0'; }

// The program's own file stays the same while it runs, and the system
// answers for it through its process table at the cost of several
// lookups: it is asked once.
struct ProgramPath {
  char text[PATH_MAX];
  ssize_t length;  // 0 or less when it cannot be told
};

const ProgramPath& programPath() {
  static const ProgramPath path = [] {
    ProgramPath found;
    found.length = readlink("/proc/self/exe", found.text, sizeof found.text);
    if (found.length >= static_cast<ssize_t>(sizeof found.text)) found.length = 0;  // cut
    return found;
  }();
  return path;
}

}  // namespace

bool platformExecutablePath(char* buf, int size) {
  if (buf == nullptr || size <= 1) return false;
  const ProgramPath& program = programPath();
  if (program.length <= 0 || program.length >= size) return false;
  std::memcpy(buf, program.text, static_cast<std::size_t>(program.length));
  buf[program.length] = '\0';
  return true;
}

bool platformCurrentDir(char* buf, int size) {
  if (buf == nullptr || size <= 0) return false;
  return getcwd(buf, static_cast<std::size_t>(size)) != nullptr;
}

bool platformChangeDir(const char* dir) { return dir != nullptr && chdir(dir) == 0; }

bool platformCanReadWrite(const char* dir) {
  return isSetAndNotEmpty(dir) && access(dir, R_OK | W_OK) == 0;
}

bool platformFileInfo(const char* path, bool* is_dir, std::uint64_t* size) {
  struct stat st;
  if (!isSetAndNotEmpty(path) || stat(path, &st) != 0) return false;
  if (is_dir != nullptr) *is_dir = S_ISDIR(st.st_mode);
  if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool platformMakeDir(const char* path) { return isSetAndNotEmpty(path) && mkdir(path, 0700) == 0; }

namespace {

// The XDG directory variable names when it is set and absolute, else
// fallback inside the home. Without HOME (cron, a service, sudo -H) the
// files still belong in the user's own home, not beside the program.
bool xdgDir(char* buf, int size, const char* variable, const char* fallback) {
  const char* xdg = std::getenv(variable);
  if (xdg != nullptr && xdg[0] == '/') return copyWhole(buf, size, xdg);
  const char* home = std::getenv("HOME");
  if (!isSetAndNotEmpty(home)) {
    if (!platformPasswdHomeDir(buf, size)) return false;
    home = buf;
  }
  std::string path = home;
  path += fallback;
  return copyWhole(buf, size, path.c_str());
}

}  // namespace

bool platformAppDataDir(char* buf, int size) {
  return xdgDir(buf, size, "XDG_CONFIG_HOME", "/.config");
}

bool platformDocumentsDir(char* buf, int size) {
  const char* home = std::getenv("HOME");
  return isSetAndNotEmpty(home) && copyWhole(buf, size, home);
}

bool platformPasswdHomeDir(char* buf, int size) {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> scratch(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) != 0 ||
      found == nullptr)
    return false;
  return isSetAndNotEmpty(entry.pw_dir) && copyWhole(buf, size, entry.pw_dir);
}

struct PlatformDir {
  DIR* handle;
};

PlatformDir* platformOpenDir(const char* dir) {
  if (!isSetAndNotEmpty(dir)) return nullptr;
  DIR* handle = opendir(dir);
  if (handle == nullptr) return nullptr;
  auto* listing = new (std::nothrow) PlatformDir{handle};
  if (listing == nullptr) closedir(handle);
  return listing;
}

const char* platformReadDir(PlatformDir* dir) {
  if (dir == nullptr) return nullptr;
  struct dirent* entry = readdir(dir->handle);
  return entry != nullptr ? entry->d_name : nullptr;
}

void platformCloseDir(PlatformDir* dir) {
  if (dir == nullptr) return;
  closedir(dir->handle);
  delete dir;
}

namespace {

// Longest file name the system takes in one directory.
constexpr std::size_t kNameMax = 255;
constexpr char kTempSuffix[] = ".tmp.XXXXXX";

// path's directory part (with its separator) and base name.
void splitPath(const char* path, std::string_view* dir, std::string_view* base) {
  const char* slash = std::strrchr(path, '/');
  const std::size_t dir_length = slash != nullptr ? static_cast<std::size_t>(slash - path) + 1 : 0;
  *dir = std::string_view(path, dir_length);
  *base = std::string_view(path + dir_length);
}

// Gives the temporary the owner, group and mode of the file it replaces. A
// file the process may not give away or take over is not replaced at all.
bool matchReplacedFile(int fd, const char* path) {
  struct stat replaced;
  if (stat(path, &replaced) != 0 || !S_ISREG(replaced.st_mode)) return true;
  if ((replaced.st_uid != geteuid() || replaced.st_gid != getegid()) &&
      fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
    return false;
  return fchmod(fd, replaced.st_mode & 07777) == 0;
}

}  // namespace

std::FILE* platformCreateTempFileBeside(const char* path, char* temp_path, int size) {
  if (!isSetAndNotEmpty(path) || temp_path == nullptr || size <= 0) return nullptr;
  std::string_view dir, base;
  splitPath(path, &dir, &base);
  // The temporary's name must fit where the file's own name just fits.
  const std::size_t keep = std::min(base.size(), kNameMax - (sizeof kTempSuffix - 1));
  int length = std::snprintf(temp_path, static_cast<std::size_t>(size), "%.*s%.*s%s",
                             static_cast<int>(dir.size()), dir.data(), static_cast<int>(keep),
                             base.data(), kTempSuffix);
  if (length <= 0 || length >= size) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  int fd = mkostemp(temp_path, O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* stream = matchReplacedFile(fd, path) ? fdopen(fd, "w") : nullptr;
  if (stream == nullptr) {
    int error = errno;
    close(fd);
    unlink(temp_path);
    errno = error;
  }
  return stream;
}

bool platformSyncFile(std::FILE* stream) {
  return stream != nullptr && std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool platformReplaceFile(const char* from, const char* to) {
  return isSetAndNotEmpty(from) && isSetAndNotEmpty(to) && std::rename(from, to) == 0;
}

bool platformIsSpecialFile(const char* path) {
  struct stat st;
  return isSetAndNotEmpty(path) && stat(path, &st) == 0 && !S_ISREG(st.st_mode) &&
         !S_ISDIR(st.st_mode);
}

bool platformIsRegularFile(const char* path) {
  struct stat st;
  return isSetAndNotEmpty(path) && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool platformExistsAsNoLink(const char* path) {
  struct stat st;
  return isSetAndNotEmpty(path) && lstat(path, &st) == 0 && !S_ISLNK(st.st_mode);
}

PlatformOthers platformOthersWhoMayChange(const char* path) {
  struct stat st;
  if (!isSetAndNotEmpty(path) || stat(path, &st) != 0) return PlatformOthers::kNobody;
  if (st.st_uid != geteuid() && st.st_uid != 0) return PlatformOthers::kOwner;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return PlatformOthers::kWriters;
  return PlatformOthers::kNobody;
}

bool platformFileIdentity(const char* path, PlatformFileIdentity* identity) {
  struct stat st;
  if (!isSetAndNotEmpty(path) || identity == nullptr || stat(path, &st) != 0) return false;
  *identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
               static_cast<std::uint64_t>(st.st_size),
               static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

bool platformCacheDir(char* buf, int size) {
  return xdgDir(buf, size, "XDG_CACHE_HOME", "/.cache");
}

bool platformDirOpenToOthers(const char* dir) {
  struct stat st;
  return isSetAndNotEmpty(dir) && stat(dir, &st) == 0 && S_ISDIR(st.st_mode) &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0;
}

bool platformRealPath(const char* path, char* buf, int size) {
  char resolved[PATH_MAX];
  return isSetAndNotEmpty(path) && realpath(path, resolved) != nullptr &&
         copyWhole(buf, size, resolved);
}

bool platformIsSameFile(const char* a, const char* b) {
  struct stat sa;
  struct stat sb;
  return isSetAndNotEmpty(a) && isSetAndNotEmpty(b) && stat(a, &sa) == 0 && stat(b, &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool platformIsStandardOutput(const char* path) {
  struct stat named;
  struct stat out;
  return isSetAndNotEmpty(path) && stat(path, &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
         named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

namespace {

// The name a write to path would reach: its links followed, and its
// directory resolved. Empty when the directory does not exist.
std::string resolvedName(const char* path) {
  char followed[PATH_MAX];
  if (!platformFollowLinks(path, followed, sizeof followed)) return {};
  std::string_view dir, base;
  splitPath(followed, &dir, &base);
  char resolved[PATH_MAX];
  const std::string parent = dir.empty() ? std::string(".") : std::string(dir);
  if (realpath(parent.c_str(), resolved) == nullptr) return {};
  std::string name = resolved;
  if (!name.ends_with('/')) name += '/';
  return name + std::string(base);
}

}  // namespace

bool platformNamesSameFile(const char* a, const char* b) {
  if (!isSetAndNotEmpty(a) || !isSetAndNotEmpty(b)) return false;
  struct stat sa;
  struct stat sb;
  if (stat(a, &sa) == 0 && stat(b, &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  const std::string name = resolvedName(a);
  return !name.empty() && name == resolvedName(b);
}

RegularOpen platformOpenRegularFile(const char* path, bool write, std::FILE** stream) {
  *stream = nullptr;
  if (!isSetAndNotEmpty(path)) {
    errno = ENOENT;
    return RegularOpen::kMissing;
  }
  // A socket cannot be opened at all, and says so only here.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return RegularOpen::kNotRegular;
  // O_NONBLOCK: a pipe or device put in its place meanwhile is opened
  // without waiting, and fstat then tells what it is.
  const int flags = (write ? O_WRONLY | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = open(path, flags, 0600);
  if (fd < 0) return errno == ENOENT ? RegularOpen::kMissing : RegularOpen::kFailed;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return RegularOpen::kNotRegular;
  }
  if (write && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return RegularOpen::kFailed;
  }
  *stream = fdopen(fd, write ? "w" : "r");
  if (*stream == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    return RegularOpen::kFailed;
  }
  return RegularOpen::kOpened;
}

std::uint64_t platformLinkCount(const char* path) {
  struct stat st;
  if (!isSetAndNotEmpty(path) || stat(path, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_nlink);
}

bool platformWritableOrMissing(const char* path) {
  if (!isSetAndNotEmpty(path)) return false;
  struct stat st;
  if (stat(path, &st) != 0) return errno == ENOENT;
  // Opening without O_TRUNC changes nothing; O_NONBLOCK keeps a device or
  // pipe from holding the process.
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool platformFollowLinks(const char* path, char* buf, int size) {
  if (!isSetAndNotEmpty(path) || !copyWhole(buf, size, path)) {
    errno = ENAMETOOLONG;
    return false;
  }
  // As many links as the system itself follows before it gives up.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(buf, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    ssize_t length = readlink(buf, target, sizeof target);
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    target[length] = '\0';
    // A relative target is relative to the link's own directory.
    std::string_view dir, base;
    splitPath(buf, &dir, &base);
    std::string next = target[0] == '/' ? std::string(target) : std::string(dir) + target;
    if (!copyWhole(buf, size, next.c_str())) {
      errno = ENAMETOOLONG;
      return false;
    }
  }
  errno = ELOOP;
  return false;
}

const char* platformGetEnv(const char* name) {
  return isSetAndNotEmpty(name) ? std::getenv(name) : nullptr;
}

namespace {

// The locale name the C library would take for character types.
const char* userCtypeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (isSetAndNotEmpty(name)) return name;
  }
  return "C";
}

// The codeset a locale name states plainly, or nullptr. The C library
// reads a locale's files and its converter cache to answer; these names
// need neither.
const char* plainCodeset(std::string_view name) {
  if (name == "C" || name == "POSIX") return "ANSI_X3.4-1968";
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  const auto spelled = [codeset](const char* name) {
    return codeset.size() == std::strlen(name) &&
           strncasecmp(codeset.data(), name, codeset.size()) == 0;
  };
  return spelled("UTF-8") || spelled("utf8") ? "UTF-8" : nullptr;
}

}  // namespace

const char* platformLocaleCodeset() {
  if (const char* codeset = plainCodeset(userCtypeLocaleName())) return codeset;
  // A private locale object: asking must not change the process's locale.
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
  static char codeset[64];
  std::snprintf(codeset, sizeof codeset, "%s", nl_langinfo_l(CODESET, user));
  freelocale(user);
  return codeset;
}

bool platformIsTerminal(std::FILE* stream) {
  if (stream == nullptr) return false;
  const int fd = fileno(stream);
  return fd >= 0 && isatty(fd) == 1;
}

int platformConsoleGetChar() { return std::getc(stdin); }

void platformConsoleUngetChar(int c) { std::ungetc(c, stdin); }

// The check of a library file's ELF layout against the file's size.
namespace {

// Whether offset + size stays within limit, without overflow.
bool within(std::uint64_t offset, std::uint64_t size, std::uint64_t limit) {
  return offset <= limit && size <= limit - offset;
}

bool readAt(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
  return pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The first bytes of a file, read at once: a linker puts the program
// headers right after the ELF header, so one read holds both.
struct FileStart {
  unsigned char bytes[4096];
  std::size_t size;
};

// size bytes of the file at offset into buffer, from start where it holds them.
bool readFrom(int fd, const FileStart& start, void* buffer, std::size_t size,
              std::uint64_t offset) {
  if (offset <= start.size && size <= start.size - offset) {
    std::memcpy(buffer, start.bytes + offset, size);
    return true;
  }
  return readAt(fd, buffer, size, offset);
}

template <typename Header, typename ProgramHeader>
bool segmentsInFile(int fd, const FileStart& start, std::uint64_t file_size) {
  Header header;
  if (!readFrom(fd, start, &header, sizeof header, 0)) return false;
  if (header.e_phentsize != sizeof(ProgramHeader)) return header.e_phnum == 0;
  const std::uint64_t table_size = std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  if (!within(header.e_phoff, table_size, file_size)) return false;
  std::vector<ProgramHeader> table(header.e_phnum);
  if (table_size != 0 && !readFrom(fd, start, table.data(), table_size, header.e_phoff))
    return false;
  for (const ProgramHeader& segment : table) {
    if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz, file_size))
      return false;
  }
  return true;
}

bool segmentsInOpenFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  FileStart start;
  const ssize_t got = pread(fd, start.bytes, sizeof start.bytes, 0);
  if (got < EI_NIDENT) return true;
  start.size = static_cast<std::size_t>(got);
  const unsigned char* ident = start.bytes;
  if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return true;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (ident[EI_CLASS] == ELFCLASS64) return segmentsInFile<Elf64_Ehdr, Elf64_Phdr>(fd, start, size);
  if (ident[EI_CLASS] == ELFCLASS32) return segmentsInFile<Elf32_Ehdr, Elf32_Phdr>(fd, start, size);
  return true;
}

}  // namespace

bool librarySegmentsInFile(const char* path) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;  // the loader gives the reason
  const bool fits = segmentsInOpenFile(fd);
  close(fd);
  return fits;
}

namespace {

PlatformLibraryError last_library_error{0, ""};
char last_library_text[1024];

void keepLibraryError(int code) {
  const char* text = dlerror();
  std::snprintf(last_library_text, sizeof last_library_text, "%s", text ? text : "");
  last_library_error = {code, last_library_text};
}

}  // namespace

void* platformOpenLibrary(const char* path) {
  if (!isSetAndNotEmpty(path)) return nullptr;
  if (!librarySegmentsInFile(path)) {
    std::snprintf(last_library_text, sizeof last_library_text,
                  "%s: file too short for its segments", path);
    last_library_error = {ENOEXEC, last_library_text};
    return nullptr;
  }
  dlerror();
  errno = 0;
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) keepLibraryError(errno);
  return library;
}

void* platformLibrarySymbol(void* library, const char* symbol) {
  if (library == nullptr || !isSetAndNotEmpty(symbol)) return nullptr;
  dlerror();
  errno = 0;
  void* address = dlsym(library, symbol);
  if (address == nullptr) keepLibraryError(errno);
  return address;
}

void platformCloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

PlatformLibraryError platformLastLibraryError() { return last_library_error; }

namespace {

// In the child, before exec: what the program reads is nothing, what it
// writes goes to the pipe. Only calls safe after fork are made here.
[[noreturn]] void execSelf(const char* const* args, int pipe_write) {
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(pipe_write, STDOUT_FILENO) < 0)
    _exit(127);
  // /proc/self/exe is the running file even when its name was replaced.
  execv("/proc/self/exe", const_cast<char* const*>(args));
  _exit(127);
}

}  // namespace

bool platformStartSelf(const char* const* args, PlatformChild* child) {
  int ends[2];
  if (args == nullptr || child == nullptr || pipe2(ends, O_CLOEXEC) != 0) return false;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) execSelf(args, ends[1]);
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  *child = PlatformChild{static_cast<int>(pid), ends[0]};
  return true;
}

int platformReadChild(PlatformChild* child, char* buf, int size, int timeout_ms) {
  struct pollfd wanted = {child->output, POLLIN, 0};
  for (;;) {
    const int ready = poll(&wanted, 1, timeout_ms);
    if (ready == 0) return -1;
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return 0;
    const ssize_t got = read(child->output, buf, static_cast<std::size_t>(size));
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? 0 : static_cast<int>(got);
  }
}

PlatformChildEnd platformEndChild(PlatformChild* child, bool kill_first) {
  if (kill_first) kill(child->pid, SIGKILL);
  close(child->output);
  int raw = 0;
  while (waitpid(child->pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(raw)) return {false, 0, WTERMSIG(raw)};
  return {true, WEXITSTATUS(raw), 0};
}

bool platformIsStopSignal(int signal) {
  return signal == SIGHUP || signal == SIGINT || signal == SIGQUIT || signal == SIGTERM ||
         signal == SIGKILL;
}

std::FILE* platformTakeStandardOutput() {
  std::fflush(stdout);
  const int report = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (report < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return nullptr;
  return fdopen(report, "w");
}

// The C library found the processor's features while the program loaded;
// asking it costs a few loads. Asking the processor again (CPUID, which
// libgcc's own feature test runs in a constructor at every start) traps on
// a virtual machine, at a cost of a few percent of a short run.
#if defined(CPU_FEATURE_ACTIVE)
bool platformProcessorHas(ProcessorFeature feature) {
  switch (feature) {
    case ProcessorFeature::kAvx2: return CPU_FEATURE_ACTIVE(AVX2);
    case ProcessorFeature::kAvx512F: return CPU_FEATURE_ACTIVE(AVX512F);
    case ProcessorFeature::kAvx512BW: return CPU_FEATURE_ACTIVE(AVX512BW);
    case ProcessorFeature::kAvx512DQ: return CPU_FEATURE_ACTIVE(AVX512DQ);
    case ProcessorFeature::kAvx512VL: return CPU_FEATURE_ACTIVE(AVX512VL);
  }
  return false;
}
#elif defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
bool platformProcessorHas(ProcessorFeature feature) {
  switch (feature) {
    case ProcessorFeature::kAvx2: return __builtin_cpu_supports("avx2") != 0;
    case ProcessorFeature::kAvx512F: return __builtin_cpu_supports("avx512f") != 0;
    case ProcessorFeature::kAvx512BW: return __builtin_cpu_supports("avx512bw") != 0;
    case ProcessorFeature::kAvx512DQ: return __builtin_cpu_supports("avx512dq") != 0;
    case ProcessorFeature::kAvx512VL: return __builtin_cpu_supports("avx512vl") != 0;
  }
  return false;
}
#else
bool platformProcessorHas(ProcessorFeature) { return false; }
#endif

struct PlatformMutex {
  std::mutex mutex;
};

PlatformMutex* platformCreateMutex() { return new (std::nothrow) PlatformMutex; }

void platformCloseMutex(PlatformMutex* mutex) { delete mutex; }

std::uint32_t platformCurrentThreadId() { return static_cast<std::uint32_t>(gettid()); }// --- Streams ---------------------------------------------------------------------

namespace {

// Whether the character device at path is a terminal. Other devices, such
// as /dev/zero, are no stream of sound: read to their end they never end.
bool isTerminal(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool terminal = fd >= 0 && isatty(fd) != 0;
  if (fd >= 0) close(fd);
  return terminal;
}

}  // namespace

bool platformIsStream(const char* path) {
  if (!isSetAndNotEmpty(path)) return false;
  struct stat info {};
  const bool standard = std::strcmp(path, "-") == 0;
  if ((standard ? fstat(STDIN_FILENO, &info) : stat(path, &info)) != 0) return false;
  if (S_ISCHR(info.st_mode)) return standard ? isatty(STDIN_FILENO) != 0 : isTerminal(path);
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

int platformOpenForReading(const char* path) {
  if (!isSetAndNotEmpty(path)) {
    errno = ENOENT;
    return -1;
  }
  if (std::strcmp(path, "-") == 0) return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return open(path, O_RDONLY | O_CLOEXEC);
}

long platformReadOrStop(int fd, void* data, std::size_t size, bool (*stopped)(const void*),
                        const void* context) {
  constexpr int kSliceMs = 50;
  for (;;) {
    if (stopped(context)) {
      errno = EINTR;
      return -1;
    }
    pollfd waited{fd, POLLIN, 0};
    const int ready = poll(&waited, 1, kSliceMs);
    if (ready < 0 && errno != EINTR) return -1;
    if (ready <= 0) continue;
    const ssize_t got = read(fd, data, size);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

bool platformWriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

long platformReadAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(fd, data, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

int platformCreateUnlinkedFile() {
  const char* dir = platformGetEnv("TMPDIR");
  if (!isSetAndNotEmpty(dir)) dir = "/tmp";
  const int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // File systems without O_TMPFILE refuse it in one of these ways.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = std::string(dir) + "/wavry.XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

bool platformMakePipe(int* read_end, int* write_end) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  *read_end = ends[0];
  *write_end = ends[1];
  return true;
}

bool platformDescriptorName(int fd, char* buf, int size) {
  const int length = std::snprintf(buf, static_cast<std::size_t>(size), "/proc/self/fd/%d", fd);
  return length > 0 && length < size;
}

void platformCloseDescriptor(int fd) {
  if (fd >= 0) close(fd);
}

// --- Signals -----------------------------------------------------------------------

void platformOnStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void platformKeepSignalsFromThisThread() {
  sigset_t kept;
  sigemptyset(&kept);
  sigaddset(&kept, SIGINT);
  sigaddset(&kept, SIGTERM);
  sigaddset(&kept, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &kept, nullptr);
}


