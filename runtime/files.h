/* Opening files by name, with "-", "stdin" and "stdout" naming the
   recorded standard streams. */
#ifndef ZV_RUNTIME_FILES_H
#define ZV_RUNTIME_FILES_H

#include <stdio.h>

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

FILE* zvOpenFile(const char* name, const char* mode);
/* Leaves the recorded standard input and output open (and returns 0). */
int zvCloseFile(FILE* stream);

ZV_END_DECLS

#endif
