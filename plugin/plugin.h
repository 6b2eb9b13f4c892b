/* The plugin host: handles on loaded plugins and every operation the rest
   of the system uses on plugins. Every operation accepts a NULL handle and
   returns its failure value. Nothing here takes a lock: plugins are loaded
   and freed from one thread at a time. */
#ifndef ZV_PLUGIN_PLUGIN_H
#define ZV_PLUGIN_PLUGIN_H

#include <stdint.h>

#include "runtime/compiler.h"
#include "zv/option.h"
#include "zv/plugin.h"

/* The environment variable whose ';'-separated list replaces the default
   plugin search list. */
#define ZV_PLUGIN_PATH "ZV_PLUGIN_PATH"

ZV_BEGIN_DECLS

/* The host data of a record in use and the process-wide registry; their
   insides are the folder's own (plugin/hostdata.h). */
typedef struct zvPluginHost zvPluginHost;
typedef struct zvPluginRegistry zvPluginRegistry;

/* A handle on a loaded plugin, owned by the caller until zvFreePlugin. */
typedef struct zvPlugin {
  zvPluginHost* host;
  zvPluginRec* rec;
  /* The library opened by this load; NULL when the record was already
     registered or when the registry took the library over. */
  void* library;
  /* This handle's plugin instance, or NULL. */
  void* instance;
  /* Kept by the I/O layer once the handle's file is open (io_kinds not 0):
     the record's I/O kinds and the file's bits and channels, which stay as
     they are while it is open, so that moving samples parses no type text
     and asks the plugin nothing per block. 0 otherwise. */
  unsigned io_kinds;
  int io_samp_bit;
  int io_num_channel;
  /* What the handle's writes clipped since its file was opened or the count
     was last taken: the samples, and the largest magnitude before the
     limit on a full scale of 1.0. Kept by the I/O layer. */
  int64_t io_clipped;
  double io_clip_peak;
} zvPlugin;

/* --- Loading and releasing (load.cpp) --- */

/* A new handle on the plugin named by a bare name, a file name or a path;
   NULL when it cannot be loaded (the traces at level 10 say why). */
zvPlugin* zvLoadPlugin(const char* name);
/* freePlugin(plugin, ZV_TRUE). */
int zvFreePlugin(zvPlugin* plugin);
/* Releases a handle and its instance. A registered record stays loaded;
   an unregistered one is released with its last handle, its free called
   only when call_free is ZV_TRUE. */
int freePlugin(zvPlugin* plugin, int call_free);

/* --- Load refusals (loaderror.cpp) --- */

/* Why the last zvLoadPlugin returned NULL; ZV_LOAD_OK after one that
   returned a handle. */
typedef enum zvLoadError {
  ZV_LOAD_OK = 0,
  /* NULL or empty name. */
  ZV_LOAD_NO_NAME,
  /* In no plugin directory, nor found by the loader's own search. */
  ZV_LOAD_NOT_FOUND,
  /* The loader refused the file; the detail is its text. */
  ZV_LOAD_NOT_LIBRARY,
  /* One of the three plugin functions is missing; the detail names it. */
  ZV_LOAD_MISSING_EXPORT,
  /* zvPluginSystemVersion below ZV_PLUGIN_OLDEST_SYSTEM_VERSION. */
  ZV_LOAD_SYSTEM_TOO_OLD,
  /* zvPluginSupportedVersion above ZV_PLUGIN_SYSTEM_VERSION. */
  ZV_LOAD_HOST_VERSION,
  /* zvGetPluginRec returned no record. */
  ZV_LOAD_NO_RECORD,
  /* The record's init returned ZV_FALSE. */
  ZV_LOAD_INIT_FAILED,
  /* The record arrived with host_data set, as only the host may set it. */
  ZV_LOAD_HOST_DATA_SET,
  /* A text or list of the record does not end, or an entry its kind needs
     is missing; the detail names the field. */
  ZV_LOAD_BAD_RECORD,
  /* Users besides the owner may write the file or its directory, or
     change a directory above it; the detail is the path. */
  ZV_LOAD_WRITABLE,
  /* The file or its directory belongs to a user besides the caller and
     root; the detail is the path. */
  ZV_LOAD_FOREIGN_OWNER,
  /* The process that examined the plugin ended while it was being
     examined; the detail, "(signal N)" or "(exit status N)", follows the
     text after a blank. */
  ZV_LOAD_CRASHED,
  /* The examination took longer than its time; the detail, "within N s",
     follows the text after a blank. */
  ZV_LOAD_NO_ANSWER,
  ZV_LOAD_NUM_ERROR
} zvLoadError;

/* The code of the last load. */
int zvGetPluginLoadError(void);
/* What the code alone does not say: the places searched, the loader's
   text, the missing export or both versions; empty when there is nothing. */
const char* zvGetPluginLoadErrorDetail(void);
/* The fixed text of a code; "unknown load error" outside the table. */
const char* zvPluginLoadErrorText(int code);
/* The last load's text and detail as one line (no newline), a new text. */
char* xzvDescribePluginLoadError(void);
/* --- Telling refusals (refusals.cpp) --- */

/* Whether the directory scan tells the plugins it refused on the error
   stream; off until the program turns it on. Each plugin file is told once
   per run, as "Plugin NAME at PATH is not used: REASON", unless it is no
   plugin library at all. */
void zvSetPluginRefusalsTold(int told);

/* --- Queries (queries.cpp) --- */

/* The host data's name, not a copy. */
const char* zvGetPluginName(zvPlugin* plugin);
/* The plugin's record, for the fields no query reaches (the I/O fields of
   <zv/pluginio.h> when the kind is an I/O kind). */
const zvPluginRec* zvGetPluginRecord(zvPlugin* plugin);
/* The record's plugin_type, not a copy. */
const char* zvGetPluginType(zvPlugin* plugin);
/* The record's texts, not copies; NULL when the plugin has none. */
const char* zvGetPluginDescription(zvPlugin* plugin);
const char* zvGetPluginInformation(zvPlugin* plugin);
/* version_id / 1000 and version_id % 1000; either output may be NULL. */
int zvGetPluginVersion(zvPlugin* plugin, int* version, int* revision);
/* -1 for a NULL handle. */
int zvGetPluginVersionId(zvPlugin* plugin);
/* 5, outside the automatic range 0 to 4, for a NULL handle. */
int zvGetPluginPriority(zvPlugin* plugin);
/* Whether plugin_type matches type: kind, version and revision when both
   carry them, the kinds alone when type is a bare kind, the whole texts
   when plugin_type is a bare kind. */
int zvEqPluginType(zvPlugin* plugin, const char* type);
/* zvEqPluginType of a plugin whose plugin_type is own_text, without its
   traces; and those traces alone, for a caller that knows the answer. */
int typeTextsEqual(const char* own_text, const char* type);
void traceTypeComparison(const char* own_text, const char* type);
/* Whether plugin_flags and mask share a bit. */
int zvIsPluginFlagSet(zvPlugin* plugin, int mask);
/* Makes (8192 bytes when size is 0 or less) or grows the record's work
   buffer; it never shrinks. */
int zvAllocPluginBuffer(zvPlugin* plugin, int size);
/* The record's work buffer and its size in bytes: NULL and 0 until
   zvAllocPluginBuffer made it, or without host data. No trace. */
void* zvGetPluginBuffer(zvPlugin* plugin);
int zvGetPluginBufferSize(zvPlugin* plugin);

/* --- Search path (search.cpp) --- */

/* The ';'-separated search list: ZV_PLUGIN_PATH when defined, else the
   default list; owned here. */
const char* zvGetPluginSearchPath(void);
/* Appends ';'-separated directories after every other place searched. */
int zvAppendPluginSearchPath(const char* pathlist);
/* The trace of the directories a program's command line adds, written by
   both programs before they add them. */
void tracePluginSearchPathOption(const char* path);
/* Plugin directory number i, in the order searched, and in reason, when
   given, why it is searched; new texts, NULL past the last directory. */
char* xzvGetPluginDir(int i, char** reason);

/* --- Instances and thread modes (instances.cpp) --- */

/* Whether the single or thread-safe rule allows one more instance. */
int zvIsPluginInstantiatable(zvPlugin* plugin);
/* Makes the handle's instance; refuses when the handle already has one. */
int zvInitPluginInstance(zvPlugin* plugin);
/* Destroys the handle's instance and returns what free_instance returned. */
int zvFreePluginInstance(zvPlugin* plugin);
/* The instance's options object (owned by the plugin), or NULL. */
zvOptions* zvGetPluginOptions(zvPlugin* plugin);
/* Hands the filled object back to the instance. */
int zvSetPluginOptions(zvPlugin* plugin, zvOptions* options);
/* Prints the option lines of the handle's instance. */
void zvPrintPluginUsage(zvPlugin* plugin);
/* Loads the plugin, prints its instance's option lines and releases both. */
int zvPrintPluginUsageByName(const char* name);
uint32_t zvGetCurrentThreadId(void);
int zvEqThreadId(uint32_t a, uint32_t b);

/* --- Discovery (discovery.cpp) --- */

/* Path number index of the plugin files found in the plugin directories
   (owned by the registry), scanning first when no scan was made; NULL past
   the end. A negative index drops the list so that the next call scans
   again. */
const char* zvSearchPluginFile(zvPluginRegistry* registry, int index);
/* A copy of zvSearchPluginFile's result for the process's registry. */
char* xzvSearchPluginFile(int index);
/* What the scan learned of plugin file number index, from the process that
   examined it, so that choosing among the files loads none it need not:
   the record's priority, its device type (-1 for a plugin that is no I/O
   plugin), whether it reads and whether it writes, and the file whose
   record a load of this one gives (an earlier file of the same name, or
   itself). */
typedef struct zvPluginFileInfo {
  int priority;
  int device_type;
  int reads;
  int writes;
  int first_index;
} zvPluginFileInfo;
/* Fills info for file number index of the process's registry; ZV_FALSE
   past the end, and when a record of its name is loaded already, whose
   own fields then hold. Scans first when no scan was made. */
int zvGetPluginFileInfo(int index, zvPluginFileInfo* info);
/* Calls visit with the path of every file a scan would test-load (a regular
   file with the plugin suffix), in the scan's order, whether or not it
   loads; nothing is loaded. */
void zvForEachPluginFile(void (*visit)(const char* path, void* data), void* data);

/* --- Options with values (valueflags.cpp) --- */

/* Whether a plugin that the scan accepted declares flag, as its flag or
   long flag, with a value (any type but a switch), so that the value
   belongs to the flag wherever it stands on the command line. Scans first
   when no scan was made. The process that examines a plugin reads its
   options on an instance it makes for that, and the cache keeps them. */
int zvIsPluginValueFlag(const char* flag);

/* --- The scanning mode (scanner.cpp) --- */

/* Whether the program was started as the host's plugin scanner: each
   program's entry asks this first and, if so, calls zvRunPluginScanner,
   which examines the files named and ends the process. */
int zvIsPluginScannerCall(int argc, char** argv);
int zvRunPluginScanner(int argc, char** argv);

/* --- Version (load.cpp) --- */

/* Prints "PROGRAM VERSION" and the plugin system version on the standard
   output, as --version shows them. */
void zvPrintProgramVersion(const char* program);

ZV_END_DECLS

#endif
