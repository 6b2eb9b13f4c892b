/* Usage, option-line, help-line and wrong-argument printers. Usage and help
   go to the recorded standard output, the wrong-argument message to the
   standard error. All but zvPrintOptions work on zv_current_options. */
#ifndef ZV_OPTIONS_USAGE_H
#define ZV_OPTIONS_USAGE_H

#include "runtime/compiler.h"
#include "zv/option.h"

ZV_BEGIN_DECLS

/* The usage line and, when the table has entries, "options:". */
void zvPrintUsageHeader(void);
/* One option line with its left column padded to width. 1 when printed,
   0 for an entry hidden from the usage. */
int printOptionUsage(const zvOption* entry, int width);
/* Prints one line per visible entry of the table to the standard output:
   the flags and value name padded to 32 columns, then the description.
   Returns 1, or 0 when options is NULL. */
int zvPrintOptions(zvOptions* options);
/* The option lines and a blank line, then zvExit(1). */
ZV_NORETURN void zvPrintUsageOptions(void);
/* The usage line, the option lines and a blank line, then zvExit(1). */
ZV_NORETURN void zvPrintUsage(void);
/* "name (n)" padded to 24, "- " and text; the text alone without options. */
void printHelpLine(const zvOptions* options, const char* text);
/* Formats at most 191 bytes and prints them as a help line. */
void zvPrintHelp(const char* format, ...) ZV_PRINTF(1, 2);
/* zvPrintHelp, then zvPrintUsage. */
ZV_NORETURN void zvPrintHelpAndUsage(const char* format, ...) ZV_PRINTF(1, 2);
/* "program: text" on the error stream, then zvPrintUsage. */
ZV_NORETURN void zvUsageError(const char* format, ...) ZV_PRINTF(1, 2);

ZV_END_DECLS

#ifdef __cplusplus
// zvPrintUsageOptions ending with status: 0 for a help asked for in the
// GNU long form, which is an answer and no error.
[[noreturn]] void printUsageOptionsAndExit(int status);
// The help line with text, the usage line and the option lines, then
// zvExit(status).
[[noreturn]] void printHelpAndUsageAndExit(int status, const char* text);
#endif

#endif
