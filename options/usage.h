/* Usage, option-line, help-line and wrong-argument printers. */
#ifndef ZV_OPTIONS_USAGE_H
#define ZV_OPTIONS_USAGE_H

#include "runtime/compiler.h"
#include "zv/option.h"

ZV_BEGIN_DECLS

/* Prints one line per visible entry of the table to the standard output:
   the flags and value name padded to 32 columns, then the description.
   Returns 1, or 0 when options is NULL. */
int zvPrintOptions(zvOptions* options);

ZV_END_DECLS

#endif
