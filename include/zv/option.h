/* Option entries and the options object. Plugins build both records
   themselves, so their layouts are fixed (64-bit, natural alignment). */
#ifndef ZV_OPTION_H
#define ZV_OPTION_H

#include <stdint.h>

#include "zv/export.h"

/* Type codes: the low 8 bits of zvOption.type.

   A value text may list choices separated by '|', the chosen one marked
   with a leading '@' (else the first is taken): "wav|@rf64" gives "rf64".
   A ZV_TYPE_PATH text from the command line or a default is a file or
   directory name and is taken whole, '|' and '@' being ordinary
   characters in it; from a setup file it is a choice list like any other.

   A text its variable cannot hold is refused and the variable keeps its
   value: for the number types (INT, SHORT, LONG, FLOAT, DOUBLE, LONG_ALT)
   a text that, blanks aside, is not wholly a finite decimal number in the
   type's range ("abc", "5x", "0x10", "nan", "inf", "1e999"); for
   ZV_TYPE_CHAR_ARRAY a text longer than 191 bytes; for ZV_TYPE_PATH one
   longer than the system's path limit (PATH_MAX - 1 bytes). On the
   command line a refusal ends the program with a usage error naming the
   option; in a plugin's table and in setup files it is a warning. */
#define ZV_TYPE_NONE 0       /* no variable; the value argument is skipped */
#define ZV_TYPE_BOOLEAN 1    /* int 0 or 1; the flag itself switches it */
#define ZV_TYPE_STRING 2     /* char*, owned by the options machinery */
#define ZV_TYPE_INT 3        /* int */
#define ZV_TYPE_SHORT 4      /* int16_t */
#define ZV_TYPE_LONG 5       /* 32-bit int */
#define ZV_TYPE_FLOAT 6      /* float */
#define ZV_TYPE_DOUBLE 7     /* double */
#define ZV_TYPE_CHAR 8       /* one byte */
#define ZV_TYPE_CHAR_ARRAY 9 /* char[ZV_OPTION_VALUE_SIZE] at least */
#define ZV_TYPE_LONG_ALT 10  /* as ZV_TYPE_LONG */
#define ZV_TYPE_PATH 11      /* char*, owned as ZV_TYPE_STRING: a name, kept whole */

/* Room for one option value text, terminator included. */
#define ZV_OPTION_VALUE_SIZE 192

ZV_BEGIN_DECLS

/* One entry of an option table. The table and its texts belong to whoever
   defines it (a program or a plugin) and are never changed by the host;
   only the variable that value points to is written. */
typedef struct zvOption {
  /* Primary flag, such as "-o". NULL never matches. */
  const char* flag;
  /* Optional second flag, such as "-offset". */
  const char* long_flag;
  /* One line for the usage. NULL hides the entry from the usage, but it is
     still recognised. */
  const char* description;
  /* Optional. Pieces separated by '|'; the first is the key in setup files
     and the value name in the usage. NULL keeps it out of setup files. */
  const char* label;
  /* Type code in the low 8 bits; the high 8 bits are reserved and 0. */
  uint16_t type;
  /* The variable of the type the code names, or NULL. */
  void* value;
  /* Optional default, converted into the variable when the options object
     is made. */
  const char* default_value;
} zvOption;

/* The options object made from a table and a command line. A plugin's
   get_options returns one; the host reads num_option and table. */
typedef struct zvOptions {
  /* Base name of argv[0], owned; NULL when there is none. */
  char* program_name;
  /* Shown in parentheses after the program name in the help line. */
  int help_number;
  /* Number of entries in table. */
  int num_option;
  /* The option table, not owned unless table_owned is 1. */
  zvOption* table;
  int table_owned;
  /* Number of texts in file_labels. */
  int num_file;
  /* Names of the file arguments in the usage line, not owned. */
  const char* const* file_labels;
  /* Owned file arguments in command-line order, NULL after the last;
     NULL when argc was 0 or less. */
  char** files;
  /* One int per entry: 1 when the entry's flag is on the command line. */
  int* given;
  /* Index of the next argument to parse; starts at 1. */
  int arg_index;
  /* Number of file arguments stored. */
  int file_count;
  /* Index of the next file zvGetFile returns. */
  int file_index;
  /* 1: an unknown argument beginning with '-' is skipped, not an error. */
  int ignore_unknown;
} zvOptions;

ZV_END_DECLS

#endif
