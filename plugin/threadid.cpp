// Thread ids for the thread-by-thread instance rule.
#include "plugin/plugin.h"
#include "runtime/platform.h"

uint32_t zvGetCurrentThreadId(void) { return platformCurrentThreadId(); }

int zvEqThreadId(uint32_t a, uint32_t b) { return a == b ? ZV_TRUE : ZV_FALSE; }
