/* The head of the plugin record, the constants plugins share with the host,
   and the three functions every plugin library exports.

   A plugin library exports exactly:

     ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void);
     ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void);    returns ZV_PLUGIN_SYSTEM_VERSION
     ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void); returns the oldest host it needs

   The host calls the two version functions before anything else in the
   library and refuses the plugin when either is missing, when the system
   version is below ZV_PLUGIN_OLDEST_SYSTEM_VERSION or when the supported
   version is above ZV_PLUGIN_SYSTEM_VERSION.

   Calling context. Every entry point is tagged with when the host calls it:
     [main thread]      on the thread that loads and frees plugins; the host
                        loads from one thread at a time, so two of these
                        never run at once.
     [instance thread]  on the thread that uses the instance: for a
                        ZV_PLUGIN_THREAD_BY_THREAD record, the one that made
                        it. One instance is never entered from two threads
                        at once; different instances of a
                        ZV_PLUGIN_THREAD_SAFE record may be.
     [no instance]      no instance is passed, and none need exist.
     [instance]         the first argument is an instance from init_instance.
     [before open]      on an instance whose open has not been called.
     [after open]       on an instance whose open returned 1, until close.
     [any time]         on an instance, before or after open.
   The programs of this system run on one thread, so for them every tag
   means the main thread. The entries of input, output and read-write
   plugins are in <zv/pluginio.h>. */
#ifndef ZV_PLUGIN_H
#define ZV_PLUGIN_H

#include <stdint.h>

#include "zv/export.h"
#include "zv/option.h"

/* The "bool" of the plugin interface: a 32-bit int. */
#define ZV_TRUE 1
#define ZV_FALSE 0

/* The plugin-system version of this host. */
#define ZV_PLUGIN_SYSTEM_VERSION 1007
/* The oldest plugin-system version this host accepts from a plugin. */
#define ZV_PLUGIN_OLDEST_SYSTEM_VERSION 1003

/* plugin_flags bits. Without either thread bit, one instance of the record
   may be alive at a time. */
/* Any number of instances may be alive at once. */
#define ZV_PLUGIN_THREAD_SAFE 0x2
/* One instance per calling thread (and one more made before any thread
   asked for its own). Ignored when ZV_PLUGIN_THREAD_SAFE is set. */
#define ZV_PLUGIN_THREAD_BY_THREAD 0x40
/* The writer takes floating-point samples. */
#define ZV_PLUGIN_FLOAT_DATA 0x2000

ZV_BEGIN_DECLS

/* The record a plugin returns from zvGetPluginRec. It belongs to the plugin
   and must stay valid while the library is loaded. The layout is fixed
   (64-bit, natural alignment); the offset of each field is given before it.
   Texts are NUL-terminated and owned by the plugin. Entries marked
   "optional" may be NULL. */
typedef struct zvPluginRec {
  /* 0. Host-owned: the plugin must set it to NULL and never touch it. The
     host keeps its data for the record here while the record is in use. */
  void* host_data;
  /* 8. Reserved; set to NULL. */
  void* reserved0;
  /* 16. Kind and interface version, "kind version.revision" such as
     "input 1.3", "output 1.3" or "rw 1.1". Not NULL. */
  const char* plugin_type;
  /* 24. Reserved; set to NULL. */
  void* reserved1;
  /* 32. The plugin's own version: version * 1000 + revision (1003 is 1.3). */
  int32_t version_id;
  /* 36. Order of automatic choice: 0 is tried first, then up to 4; any
     other value keeps the plugin from being chosen automatically. */
  int32_t priority;
  /* 40. ZV_PLUGIN_* bits; other bits are not read. */
  uint32_t plugin_flags;
  /* 44. Padding; set to 0. */
  uint32_t reserved2;
  /* 48. Optional. [main thread, no instance] Called once when the host
     takes the record into use, before any other entry; host_text is
     host-owned and valid only during the call. Returning ZV_FALSE refuses
     the load (free is then not called). */
  int (*init)(const char* host_text);
  /* 56. Optional. [main thread, no instance] Called once when the host
     releases a record whose init succeeded, normally as the program ends;
     the library is closed after. A program that ends through an error may
     leave instances it never destroyed. */
  void (*free)(void);
  /* 64. One-line description. May be NULL. */
  const char* description;
  /* 72. Longer, possibly multi-line, information. May be NULL. */
  const char* information;
  /* 80. Optional, but a plugin without it cannot be instantiated.
     [instance thread, no instance] Makes an instance owned by the plugin
     until free_instance; NULL means failure. The host makes one on the
     first operation of a handle that needs it. How many may be alive at
     once is set by plugin_flags. */
  void* (*init_instance)(const char* host_text);
  /* 88. [instance thread, instance] Destroys an instance made by
     init_instance: after close, after an open that failed, or on an
     instance that was never opened. A program may also destroy an open
     instance without closing it, when it gives up on the output (a player
     stopped by the user lets go of the audio device so): the plugin then
     stops at once, dropping what it has not yet played or written. */
  int (*free_instance)(void* instance);
  /* 96. Optional. [instance thread, instance, before open] Returns the
     instance's options object, owned by the plugin, for the host to fill
     from the command line or to print its usage lines; NULL when it has
     none. */
  zvOptions* (*get_options)(void* instance, const char* host_text);
  /* 104. Optional. [instance thread, instance, before open] Receives the
     object from get_options back after the host filled or printed it;
     returns ZV_TRUE when it took the values. */
  int (*set_options)(void* instance, zvOptions* options);
  /* 112. The fields of input, output and read-write plugins follow here
     (zvIoPluginRec, <zv/pluginio.h>). */
} zvPluginRec;

/* The three exports a plugin defines. Declared here so that a plugin's
   definitions are checked against them. [main thread, no instance] The two
   version functions are called first, then zvGetPluginRec, each when the
   library is loaded. */
ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void);
ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void);
ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void);

/* The three exports, as the host looks them up. */
typedef zvPluginRec* (*zvGetPluginRecFunc)(void);
typedef int (*zvPluginSystemVersionFunc)(void);
typedef int (*zvPluginSupportedVersionFunc)(void);

ZV_END_DECLS

#endif
