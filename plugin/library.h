/* Dynamic libraries and mutex objects for the plugin host, over the
   platform layer. Failures are reported only through traces. */
#ifndef ZV_PLUGIN_LIBRARY_H
#define ZV_PLUGIN_LIBRARY_H

#include "plugin/plugin.h"

ZV_BEGIN_DECLS

typedef struct zvMutex zvMutex;

/* Opens a library with every symbol resolved now; a bare file name is left
   to the loader's own search. NULL for a NULL or empty path or a failure. */
void* zvOpenLibrary(const char* path);
/* The address of an exported symbol, or NULL. */
void* zvGetSymbolAddress(void* library, const char* symbol);
/* Drops one reference; NULL is ignored. */
void zvCloseLibrary(void* library);
/* An unnamed mutex; the name is not used. */
zvMutex* zvCreateMutex(const char* name);
/* NULL is ignored. */
void zvCloseMutex(zvMutex* mutex);

ZV_END_DECLS

#endif
