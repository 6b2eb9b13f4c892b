/* The directories the system depends on. Each finder keeps its answer in a
   process-wide buffer that holds any path the system takes (PATH_MAX). */
#ifndef ZV_RUNTIME_DIRECTORIES_H
#define ZV_RUNTIME_DIRECTORIES_H

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* Rewritten on every call; copy it (xzvGetCurrentDir) to keep it. */
char* zvGetCurrentDir(void);
char* xzvGetCurrentDir(void);
/* The directory of the running program. */
char* zvGetDefaultDir(void);
/* What "~" stands for. */
char* zvGetHomeDir(void);
char* zvGetApplicationLibDir(void);
/* Finds and, as create_mode asks, creates the per-user application
   directory. dir receives its path also when it could not be made (created
   0), and the empty text when the user has no application-data folder. */
int zvCreateApplicationDir(char* dir, int dir_size, int* created, const char* app_name,
                           const char* company_name, int create_mode);
/* The program's directory under the application-data folder, created on
   first use; empty when the user has no application-data folder. */
char* zvGetApplicationDir(int* created);

ZV_END_DECLS

#ifdef __cplusplus
// The search behind zvGetHomeDir, taking the program's directory as given.
// Fills home (size bytes) with the documents folder ($HOME), else with the
// home directory of the user's password-database entry; it keeps the
// program directory when neither can be had.
void findHomeDir(char* home, int size, const char* program_dir);

// Empties the cached directory buffers, so that tests can change HOME and
// XDG_CONFIG_HOME between cases.
void resetDirectoryBuffers();
#endif

#endif
