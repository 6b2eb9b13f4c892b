/* One fixture plugin, varied per case by the FIXTURE_* definitions that
   tests/plugins/CMakeLists.txt passes. When ZV_TEST_FREE_LOG names a file,
   every fixture appends one line per event to it, so that tests can see
   what the host did and in which order:
     "load NAME from DIR"  the library was loaded while DIR was current
     "init NAME"           the record's init ran
     "free NAME"           the record's free ran
     "unload NAME"         the library was unloaded */
/* realpath */
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <stdlib.h>

#include "zv/plugin.h"

#ifndef FIXTURE_NAME
#error "FIXTURE_NAME names the fixture"
#endif
#ifndef FIXTURE_TYPE
#define FIXTURE_TYPE "fixture 1.0"
#endif
#ifndef FIXTURE_FLAGS
#define FIXTURE_FLAGS 0
#endif
#ifndef FIXTURE_VERSION_ID
#define FIXTURE_VERSION_ID 1003
#endif
#ifndef FIXTURE_SYSTEM_VERSION
#define FIXTURE_SYSTEM_VERSION ZV_PLUGIN_SYSTEM_VERSION
#endif
#ifndef FIXTURE_SUPPORTED_VERSION
#define FIXTURE_SUPPORTED_VERSION ZV_PLUGIN_SYSTEM_VERSION
#endif
#ifndef FIXTURE_DESCRIPTION
#define FIXTURE_DESCRIPTION "Fixture plugin " FIXTURE_NAME
#endif

static void logEvent(const char* what, const char* detail) {
  const char* log = getenv("ZV_TEST_FREE_LOG");
  if (log == NULL || *log == '\0') return;
  FILE* file = fopen(log, "a");
  if (file == NULL) return;
  fprintf(file, "%s %s%s\n", what, FIXTURE_NAME, detail);
  fclose(file);
}

static void logCall(const char* what) { logEvent(what, ""); }

/* FIXTURE_FAULT_AT_CONSTRUCTOR, _INIT or _INSTANCE makes the fixture do
   FIXTURE_FAULT there: crash, abort, exit or hang. */
#define FIXTURE_CRASH 1
#define FIXTURE_ABORT 2
#define FIXTURE_EXIT 3
#define FIXTURE_HANG 4
#ifdef FIXTURE_FAULT
#include <signal.h>
#include <unistd.h>
static void fixtureFault(void) {
#if FIXTURE_FAULT == FIXTURE_CRASH
  raise(SIGSEGV);
#elif FIXTURE_FAULT == FIXTURE_ABORT
  abort();
#elif FIXTURE_FAULT == FIXTURE_EXIT
  exit(3);
#else
  for (;;) pause();
#endif
}
#define FAULT_AT(place) fixtureFault()
#else
#define FAULT_AT(place) ((void)0)
#endif

__attribute__((constructor)) static void fixtureLoaded(void) {
  char dir[4096 + 8] = " from ";
  if (realpath(".", dir + 6) == NULL) dir[0] = '\0';
  logEvent("load", dir);
#ifdef FIXTURE_FAULT_AT_CONSTRUCTOR
  FAULT_AT(constructor);
#endif
}

__attribute__((destructor)) static void fixtureUnloaded(void) { logCall("unload"); }

static int fixtureInit(const char* host_text) {
  (void)host_text;
  logCall("init");
#ifdef FIXTURE_FAULT_AT_INIT
  FAULT_AT(init);
#endif
#ifdef FIXTURE_INIT_REFUSES
  return ZV_FALSE;
#else
  return ZV_TRUE;
#endif
}

static void fixtureFree(void) { logCall("free"); }

/* Each instance carries its own options object over its own variable. */
typedef struct FixtureInstance {
  int gain;
  zvOption table[1];
  zvOptions options;
} FixtureInstance;

static void* fixtureInitInstance(const char* host_text) {
  (void)host_text;
#ifdef FIXTURE_FAULT_AT_INSTANCE
  FAULT_AT(instance);
#endif
#ifdef FIXTURE_INSTANCE_FAILS
  return NULL;
#else
  FixtureInstance* instance = calloc(1, sizeof *instance);
  if (instance == NULL) return NULL;
  instance->gain = 3;
  instance->table[0].flag = "-fixture-gain";
  instance->table[0].description = "gain of the fixture";
  instance->table[0].label = "gain";
  instance->table[0].type = ZV_TYPE_INT;
  instance->table[0].value = &instance->gain;
  instance->table[0].default_value = "3";
  instance->options.num_option = 1;
  instance->options.table = instance->table;
  instance->options.arg_index = 1;
  return instance;
#endif
}

__attribute__((unused)) static int fixtureFreeInstance(void* instance) {
  free(instance);
  return ZV_TRUE;
}

static zvOptions* fixtureGetOptions(void* instance, const char* host_text) {
  (void)host_text;
  return &((FixtureInstance*)instance)->options;
}

/* Takes back only the object it handed out. */
static int fixtureSetOptions(void* instance, zvOptions* options) {
  return options == &((FixtureInstance*)instance)->options ? ZV_TRUE : ZV_FALSE;
}

#ifdef FIXTURE_TYPE_LENGTH
/* A type text that ends only after FIXTURE_TYPE_LENGTH bytes. */
static const char long_type[FIXTURE_TYPE_LENGTH + 1] = {[0 ... FIXTURE_TYPE_LENGTH - 1] = 'k'};
#undef FIXTURE_TYPE
#define FIXTURE_TYPE long_type
#endif

#ifdef FIXTURE_DESCRIPTION_LENGTH
/* A description that ends only after FIXTURE_DESCRIPTION_LENGTH bytes. */
static const char long_description[FIXTURE_DESCRIPTION_LENGTH + 1] = {
    [0 ... FIXTURE_DESCRIPTION_LENGTH - 1] = 'd'};
#undef FIXTURE_DESCRIPTION
#define FIXTURE_DESCRIPTION long_description
#endif

/* Unused by the cases that hand out no record. */
__attribute__((unused)) static zvPluginRec fixture_rec = {
#ifdef FIXTURE_HOST_DATA
    /* What only the host may write, as a planted or careless plugin
       leaves it. */
    .host_data = (void*)16,
#endif
#ifndef FIXTURE_NULL_TYPE
    .plugin_type = FIXTURE_TYPE,
#endif
    .version_id = FIXTURE_VERSION_ID,
    .priority = 3,
    .plugin_flags = FIXTURE_FLAGS,
    .init = fixtureInit,
    .free = fixtureFree,
#ifndef FIXTURE_NULL_TEXTS
    .description = FIXTURE_DESCRIPTION,
#ifdef FIXTURE_DESCRIPTION_LENGTH
    .information = "built for the plugin host tests.\n",
#else
    .information = FIXTURE_DESCRIPTION "\nbuilt for the plugin host tests.\n",
#endif
#endif
    .init_instance = fixtureInitInstance,
#ifndef FIXTURE_NO_FREE_INSTANCE
    .free_instance = fixtureFreeInstance,
#endif
    .get_options = fixtureGetOptions,
    .set_options = fixtureSetOptions,
};

#ifdef FIXTURE_UNRESOLVED
/* Defined nowhere: the loader must refuse the library when it opens it. */
extern int zvFixtureMissingSymbol(void);
#endif

#ifndef FIXTURE_NO_REC
ZV_PLUGIN_EXPORT zvPluginRec* zvGetPluginRec(void) {
#if defined(FIXTURE_NULL_REC)
  return NULL;
#elif defined(FIXTURE_UNRESOLVED)
  return zvFixtureMissingSymbol() ? &fixture_rec : NULL;
#else
  return &fixture_rec;
#endif
}
#endif

#ifndef FIXTURE_NO_VERSIONS
ZV_PLUGIN_EXPORT int zvPluginSystemVersion(void) { return FIXTURE_SYSTEM_VERSION; }
ZV_PLUGIN_EXPORT int zvPluginSupportedVersion(void) { return FIXTURE_SUPPORTED_VERSION; }
#endif
