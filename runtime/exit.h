/* The orderly end of a process: exit callbacks, run last-registered first. */
#ifndef ZV_RUNTIME_EXIT_H
#define ZV_RUNTIME_EXIT_H

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

typedef void (*zvExitCallback)(void* data);
/* Takes over the end of the process; see zvSetExitHandler. */
typedef void (*zvExitHandler)(int status);

/* Registers function with its data; 0 (and nothing registered) when NULL. */
int zvAddExitCallback(zvExitCallback function, void* data);
/* Runs the callbacks from the last registered to the first, then exits. */
ZV_NORETURN void zvExit(int status);
/* For test and fuzz harnesses: zvExit calls handler first, before any
   callback, and the harness unwinds back to itself from there. A handler
   that returns lets the process end as usual. NULL (the default) restores
   the plain end. Returns the handler it replaces. */
zvExitHandler zvSetExitHandler(zvExitHandler handler);

ZV_END_DECLS

#endif
