// The one layer between the system and the operating system. Everything
// else is portable C++; a Windows backend would replace platform_posix.cpp.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Separator written wherever the system joins two parts of a path.
inline constexpr char ZV_DIR_SEP = '/';
inline constexpr char ZV_DIR_SEP_TEXT[] = {ZV_DIR_SEP, '\0'};
// Suffix of a plugin library file.
inline constexpr const char* ZV_PLUGIN_SUFFIX = ".so";
// Room for the longest path the system takes, terminator included: names
// are kept whole up to this, never cut to a smaller buffer.
inline constexpr int ZV_PATH_SIZE = PATH_MAX;

// --- Files and directories -------------------------------------------------

// Full path of the running program into buf; false when it does not fit.
bool platformExecutablePath(char* buf, int size);
// Current working directory into buf; false when it does not fit.
bool platformCurrentDir(char* buf, int size);
bool platformChangeDir(const char* dir);
// Whether the process may both read and write dir.
bool platformCanReadWrite(const char* dir);
// Attributes of path, following symbolic links.
bool platformFileInfo(const char* path, bool* is_dir, std::uint64_t* size);
// Creates one private directory.
bool platformMakeDir(const char* path);
// The user's application-data folder: $XDG_CONFIG_HOME when absolute,
// else .config in $HOME, or without HOME in the password entry's home.
bool platformAppDataDir(char* buf, int size);
// The user's documents folder: $HOME when set and not empty.
bool platformDocumentsDir(char* buf, int size);
// The home directory of the user's password-database entry.
bool platformPasswdHomeDir(char* buf, int size);

// A directory listing yielding every entry name, "." and ".." included.
struct PlatformDir;
PlatformDir* platformOpenDir(const char* dir);
// Next entry name, valid until the next call; nullptr at the end.
const char* platformReadDir(PlatformDir* dir);
void platformCloseDir(PlatformDir* dir);

// Creates a new file named path followed by ".tmp.XXXXXX" (the base name
// cut so that the name fits the system's limit) in path's directory and
// opens it for writing; its name goes to temp_path. It takes the owner,
// group and permissions of the file at path, or 0600 when there is none.
// nullptr, with errno set, when it cannot be made or cannot keep the owner.
std::FILE* platformCreateTempFileBeside(const char* path, char* temp_path, int size);
// Flushes stream and has the system put its data on the disk.
bool platformSyncFile(std::FILE* stream);
// Renames from to to in one step, replacing to: anyone opening to sees
// either the old file or the new one.
bool platformReplaceFile(const char* from, const char* to);
// Whether path exists and is neither a regular file nor a directory (a
// device, a pipe, a socket): such a name is written in place, never replaced.
bool platformIsSpecialFile(const char* path);
// Whether path names a regular file, following symbolic links.
bool platformIsRegularFile(const char* path);
// Whether path exists and is no symbolic link itself, not following one.
bool platformExistsAsNoLink(const char* path);
// Who besides the process may change path, following symbolic links, from
// one look at it: its owner when that is neither the process's user nor
// root, else users its group or other write bit lets write (a sticky
// directory counts, since others may still add files to it). kNobody also
// when path cannot be examined.
enum class PlatformOthers { kNobody, kOwner, kWriters };
PlatformOthers platformOthersWhoMayChange(const char* path);
// Whether users besides the owner may add, remove or rename entries of the
// directory dir: its group or other write bit is set and its sticky bit is
// not.
bool platformDirOpenToOthers(const char* dir);
// What tells one state of a file from another: a file replaced, rewritten
// or touched has another.
struct PlatformFileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  std::uint64_t size;
  std::int64_t mtime_ns;
};
// The identity of the file at path, following symbolic links.
bool platformFileIdentity(const char* path, PlatformFileIdentity* identity);
// The user's cache folder: $XDG_CACHE_HOME when absolute, else .cache in
// $HOME, or without HOME in the password entry's home.
bool platformCacheDir(char* buf, int size);
// path with every symbolic link, "." and ".." resolved, into buf; false when
// it does not exist or does not fit.
bool platformRealPath(const char* path, char* buf, int size);
// Whether a and b name the same existing file (device and inode), through
// whatever names or symbolic links.
bool platformIsSameFile(const char* a, const char* b);
// Whether path names the file that the standard output writes to (device
// and inode), through whatever names: /dev/stdout, the pipe's /proc entry,
// the file it was redirected to.
bool platformIsStandardOutput(const char* path);
// Whether a and b name the same file: the same existing file, as
// platformIsSameFile says, or, where one does not exist yet, the same name
// once symbolic links and the directory's own "." and ".." are resolved.
bool platformNamesSameFile(const char* a, const char* b);
// How many names the file at path has; 0 when it does not exist.
std::uint64_t platformLinkCount(const char* path);
// What opening a file that must be a regular one came to.
enum class RegularOpen { kOpened, kMissing, kNotRegular, kFailed };
// Opens path, following symbolic links, for reading, or with write for
// writing it in place (emptied, or made 0600 when missing): only a regular
// file is opened, and neither a pipe nor a device can hold the process
// while it is looked at. stream receives the file for kOpened; errno tells
// why for kFailed.
RegularOpen platformOpenRegularFile(const char* path, bool write, std::FILE** stream);
// Whether path is missing or could be opened for writing as it is: false,
// with errno set, for a file its permissions protect or a directory.
bool platformWritableOrMissing(const char* path);
// Follows the symbolic links of path's last part into buf: what a write to
// path would reach, whether or not it exists yet. false, with errno set, for
// a loop of links or a result that does not fit.
bool platformFollowLinks(const char* path, char* buf, int size);

// --- Streams -------------------------------------------------------------------

// Whether an input named path can only be read once from its start: a pipe
// or a terminal on the standard input ("-"), a FIFO, a socket or a
// terminal.
bool platformIsStream(const char* path);
// Opens path for reading ("-": a copy of the standard input); -1 with
// errno set on failure. A signal cuts short the wait for a FIFO's writer.
int platformOpenForReading(const char* path);
// Reads up to size bytes from fd, waiting for them in slices of at most
// 50 ms, so that a stop is heard while a writer stays silent: stopped
// (context) is asked before each. How many bytes, 0 at the end, -1 with
// errno set on an error, or with EINTR once stopped says so.
long platformReadOrStop(int fd, void* data, std::size_t size, bool (*stopped)(const void*),
                        const void* context);
// Writes all size bytes to fd at its position; false with errno set when
// some could not be written (EPIPE when a pipe's reader has gone).
bool platformWriteAll(int fd, const void* data, std::size_t size);
// Reads up to size bytes of fd at offset; how many, -1 with errno set.
long platformReadAt(int fd, void* data, std::size_t size, std::uint64_t offset);
// A new temporary file without a name, open for reading and writing, in
// $TMPDIR, else /tmp: made with O_TMPFILE where the file system has it,
// else named and unlinked at once. -1 with errno set.
int platformCreateUnlinkedFile();
// A pipe, both ends closed on exec; false with errno set.
bool platformMakePipe(int* read_end, int* write_end);
// A name by which fd can be opened anew, as another program or library
// would open a file by name (/proc/self/fd/N), into buf.
bool platformDescriptorName(int fd, char* buf, int size);
void platformCloseDescriptor(int fd);

// --- Signals ---------------------------------------------------------------------

// Has handler called for SIGINT and SIGTERM, without restarting the system
// call they interrupt: an open or read that waits is cut short.
void platformOnStopSignals(void (*handler)(int));
// Keeps SIGINT, SIGTERM and SIGPIPE from the calling thread: the stop
// signals reach the program's main thread, and a write to a pipe whose
// reader has gone fails with EPIPE instead of ending the program.
void platformKeepSignalsFromThisThread();

// --- Environment, text and console -------------------------------------------

// The value of an environment variable, or nullptr when it is not defined.
// The text belongs to the environment; copy it before changing the environment.
const char* platformGetEnv(const char* name);
// Name of the character set of the user's locale ("UTF-8", "SHIFT_JIS", ...).
const char* platformLocaleCodeset();
// Whether stream writes to a terminal, where a line can be drawn over.
bool platformIsTerminal(std::FILE* stream);
// Console input without a stream: standard input, one character pushed back.
int platformConsoleGetChar();
void platformConsoleUngetChar(int c);

// --- Dynamic libraries ---------------------------------------------------------

// False for an ELF file whose program headers or loadable segments reach
// beyond its end: the loader would map pages past the end of the file,
// and touching them ends the process with SIGBUS. True for everything
// else, which the loader judges itself.
bool librarySegmentsInFile(const char* path);
// Opens a library with every symbol resolved now and none shared with
// other libraries. A bare file name is left to the loader's own search.
void* platformOpenLibrary(const char* path);
void* platformLibrarySymbol(void* library, const char* symbol);
void platformCloseLibrary(void* library);
// What the last failed library call left: the errno seen after it and the
// loader's own text (empty when there is none).
struct PlatformLibraryError {
  long code;
  const char* text;
};
PlatformLibraryError platformLastLibraryError();

// --- Child processes -------------------------------------------------------------

// A run of the program itself in another process, whose standard output
// the caller reads; its standard input is /dev/null and its error stream
// the caller's.
struct PlatformChild {
  int pid;
  int output;  // the read end of the child's standard output
};
// Starts the running program's own file again with args (args[0] first,
// NULL last). False when no process could be made.
bool platformStartSelf(const char* const* args, PlatformChild* child);
// Reads what the child wrote into buf: the count, 0 at its end, -1 when
// nothing came within timeout_ms.
int platformReadChild(PlatformChild* child, char* buf, int size, int timeout_ms);
// How a child ended.
struct PlatformChildEnd {
  bool exited;  // with status, else ended by signal
  int status;
  int signal;
};
// Kills the child first when kill is true, then waits for it and closes
// its output.
PlatformChildEnd platformEndChild(PlatformChild* child, bool kill);
// Whether signal is one that stops a whole program from outside (hang-up,
// interrupt, quit, terminate, kill) rather than one a fault raises.
bool platformIsStopSignal(int signal);
// Takes the standard output for a private report and sends what is
// written to it from then on to the error stream; the report stream, or
// nullptr.
std::FILE* platformTakeStandardOutput();

// --- Processor -----------------------------------------------------------------

// Instruction-set extensions that code picks its kernels by.
enum class ProcessorFeature { kAvx2, kAvx512F, kAvx512BW, kAvx512DQ, kAvx512VL };
// Whether the processor has feature and the system keeps its registers, so
// that code using it runs. False on processors of another family.
bool platformProcessorHas(ProcessorFeature feature);

// --- Threads ---------------------------------------------------------------------

struct PlatformMutex;
PlatformMutex* platformCreateMutex();
void platformCloseMutex(PlatformMutex* mutex);
std::uint32_t platformCurrentThreadId();
