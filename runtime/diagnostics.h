/* The recorded standard streams, the debug level and the four printers. */

/* Fixed texts. Many traces, messages and printed lines are worded by the
   system's design: users, scripts and the tests read them byte for byte,
   and a trace's label is part of its text. Each is marked where it is
   written. "// fixed text" at the end of a statement, or on a line of its
   own just above it, marks the texts of that statement; "// fixed texts"
   on a line of its own marks every text below it up to the next blank line
   or the end of the block or table it stands in. A note after the mark may
   say which part is fixed, and "sic: as designed" flags a text that looks
   like a slip (a misspelling, a Windows name, a label that names no
   function of this tree) so that nobody mends it. Keep a marked text
   exactly as it is. An unmarked text is the project's own; its label is
   the name of a real function: the one that prints it, or the public one
   it works for. */
#ifndef ZV_RUNTIME_DIAGNOSTICS_H
#define ZV_RUNTIME_DIAGNOSTICS_H

#include <stdio.h>

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* Records the process's three standard streams; any may be NULL. */
void zvSetStdStreams(FILE* in, FILE* out, FILE* err);
/* The recorded output stream, or the runtime's stdout when none is recorded. */
FILE* zvGetStdout(void);
/* The recorded error stream, or the runtime's stderr when none is recorded. */
FILE* zvGetStderr(void);

/* Traces at a level above this one are not printed; -1 silences them all. */
extern int zv_debug_level;
void zvSetDebugLevel(int level);

/* Prints "name: text" (or the text alone when name is NULL or empty) on the
   recorded error stream when level is at most the debug level. */
void zvDebug(int level, const char* name, const char* format, ...) ZV_PRINTF(3, 4);
/* A disabled trace costs one comparison and formats nothing. */
#define zvDebug(level, ...) \
  (ZV_UNLIKELY((level) <= zv_debug_level) ? zvDebug((level), __VA_ARGS__) : (void)0)

/* User-facing output and recoverable problems, on the recorded error stream. */
void zvMessage(const char* format, ...) ZV_PRINTF(1, 2);
void zvWarning(const char* format, ...) ZV_PRINTF(1, 2);
/* Prints the message and ends the process through zvExit(status). */
ZV_NORETURN void zvError(int status, const char* format, ...) ZV_PRINTF(2, 3);

ZV_END_DECLS

#ifdef __cplusplus
// The streams exactly as recorded (nullptr when none was), for the code
// that must tell them from other streams.
FILE* recordedStdin();
FILE* recordedStdout();
FILE* recordedStderr();

// A text a trace may print: "(null)" stands in for NULL, which "%s" must
// never receive.
inline const char* traceText(const char* text) { return text != nullptr ? text : "(null)"; }

// Whether traces of this level print: for a trace that must work out what
// it prints, which it then does only when it is seen.
inline bool traceOn(int level) { return ZV_UNLIKELY(level <= zv_debug_level); }

#endif

#endif
