/* The host's own records behind a plugin handle: the host data of a record
   in use with its instance list, and the process-wide registry with its
   record list. Only the plugin host's files see their insides. */
#ifndef ZV_PLUGIN_HOSTDATA_H
#define ZV_PLUGIN_HOSTDATA_H

#include <stdint.h>

#include "plugin/library.h"
#include "plugin/plugin.h"

/* One instance of a thread-by-thread record and the thread it belongs to
   (0 for the one made under the single-instance rule). */
typedef struct zvPluginInstanceList {
  void* instance;
  uint32_t thread_id;
  struct zvPluginInstanceList* prev;
  struct zvPluginInstanceList* next;
} zvPluginInstanceList;

/* The host's data for one record in use, shared by every handle on it and
   kept in the record's host_data. */
struct zvPluginHost {
  /* Resolved path of the first load (owned). */
  char* name;
  /* ZV_PLUGIN_SYSTEM_VERSION. */
  int version;
  /* Handles counted on the record; a registered record keeps at least 1. */
  int ref_count;
  /* Created and closed with the host data; never locked by the host. */
  zvMutex* mutex;
  zvPluginRegistry* registry;
  /* Live instances of the record. */
  int num_instance;
  /* Work buffer of the sample writer (owned) and its size in bytes. */
  void* buffer;
  int buffer_size;
  /* Instances of a thread-by-thread record, oldest first. */
  zvPluginInstanceList* instance_list;
};

/* One registered record. The library stays open while the entry exists. */
typedef struct zvPluginRecList {
  /* Name the record was registered under (owned). */
  char* name;
  zvPluginRec* rec;
  void* library;
  struct zvPluginRecList* prev;
  struct zvPluginRecList* next;
} zvPluginRecList;

/* Room for the text handed to init, init_instance and get_options. */
#define ZV_PLUGIN_HOST_TEXT_SIZE 192

/* The one registry of a process: made on first use, freed at zvExit. */
struct zvPluginRegistry {
  int version;
  /* Plugin files found by the directory scan; plugin_files is NULL until
     the first scan. */
  int num_plugin_file;
  char** plugin_files;
  /* What the scan learned of each of them, in the same order. */
  zvPluginFileInfo* plugin_file_info;
  /* The flags those plugins declare with a value (owned texts, each once),
     recorded by the same scan and dropped with its list. */
  int num_value_flag;
  char** value_flags;
  /* Always empty: plugins receive an empty text. */
  char host_text[ZV_PLUGIN_HOST_TEXT_SIZE];
  int exit_callback_added;
  /* Registered records in order of addition. */
  zvPluginRecList* rec_list;
};

#endif
