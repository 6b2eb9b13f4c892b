/* Setup files: option values kept between runs as name-value lines. */
#ifndef ZV_OPTIONS_SETUP_H
#define ZV_OPTIONS_SETUP_H

#include "runtime/compiler.h"
#include "zv/option.h"

ZV_BEGIN_DECLS

/* Full path of the process's setup file, or NULL when it has none. */
extern char* zv_setup_file;

/* Names the setup file: a full path is kept, any other name keeps only its
   base name, placed in the application directory. NULL or "" forgets it. */
void zvSetSetup(const char* filename);
/* Reads filename (zv_setup_file when isSetupFileName) over the options the
   command line does not name. 1 when the file was read. The setup file is
   read only when it is a regular file, and a missing one is no warning;
   a relative path in any file read is passed over with a warning. */
int zvReadSetup(const char* filename, zvOptions* options);
/* Writes the labelled options to filename (zv_setup_file when
   isSetupFileName), replacing the file atomically; "-" and "stdout" write
   the standard output, and a device or pipe is written in place, except
   for the setup file, which is only ever a regular file. 1 when written. */
int zvWriteSetup(const char* filename, zvOptions* options);
/* zvWriteSetup(zv_setup_file, zv_current_options). */
int zvSaveSetup(void);
/* 1 when zv_setup_file is set and has the same base name as filename. */
int isSetupFileName(const char* filename);

ZV_END_DECLS

#ifdef __cplusplus
// Reads the named file itself, without the redirection to zv_setup_file.
int readSetupFile(const char* filename, zvOptions* options);
// Reads the copy of the setup file in the program's own directory, if any.
int readFallbackSetup(zvOptions* options);
#endif

#endif
