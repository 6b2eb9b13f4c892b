/* The orderly end of a process: exit callbacks, run last-registered first. */
#ifndef ZV_RUNTIME_EXIT_H
#define ZV_RUNTIME_EXIT_H

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

typedef void (*zvExitCallback)(void* data);

/* Registers function with its data; 0 (and nothing registered) when NULL. */
int zvAddExitCallback(zvExitCallback function, void* data);
/* Runs the callbacks from the last registered to the first, then exits. */
ZV_NORETURN void zvExit(int status);

ZV_END_DECLS

#endif
