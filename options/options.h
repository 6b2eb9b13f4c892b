/* Option tables and the command line: making the options object from a
   program's table and argv, applying defaults and the command line, handing
   out file arguments, and the help switch. The values of single entries
   are options/values.h's, the usage options/usage.h's and setup files
   options/setup.h's. */
#ifndef ZV_OPTIONS_OPTIONS_H
#define ZV_OPTIONS_OPTIONS_H

#include "runtime/compiler.h"
#include "zv/option.h"

ZV_BEGIN_DECLS

/* The first options object made in the process; NULL once it is released.
   The usage and help printers and the argument-error path use it. */
extern zvOptions* zv_current_options;

/* Where the help switch lives and the help message; while the message is
   not empty, the parser ends the program with the help output as soon as
   the switch is 1. */
extern int* zv_help_switch;
extern char zv_help_message[ZV_OPTION_VALUE_SIZE];

/* Makes the options object for table and the command line: applies the
   defaults, marks the options the command line names and reads the setup
   file over the others. The first object made becomes zv_current_options
   and is released at zvExit. */
zvOptions* _zvGetOptions(int argc, char* const* argv, int num_option, zvOption* table,
                         int num_file, const char* const* file_labels);
/* Applies the command line from arg_index on. May end the program with the
   usage (status 1) for a missing value, an unknown option or help.
   Returns 1, or 0 without an object. */
int zvGetOptionsValue(int argc, char* const* argv, zvOptions* options);
/* 1: an unknown argument beginning with '-' is skipped instead of an error. */
void zvIgnoreUnknownOption(zvOptions* options, int flag);
/* 1: options' file arguments are kept as typed instead of as their exact
   names, for a program whose file arguments are names rather than paths.
   One object of a process at a time keeps them so. */
void zvKeepTypedFileNames(zvOptions* options, int flag);
/* Applies every argument, from argv[0] on, that names an entry of options'
   table (normally a plugin's). Never ends the program and stores no files.
   Returns 1, or 0 when nothing could be applied. */
int zvUpdateOptionsValue(int argc, char* const* argv, zvOptions* options);
/* Takes options' file arguments again from the whole command line, as
   zvGetOptionsValue took them, except that an option naming no entry
   takes the argument after it along when takes_value(option, data) is 1:
   for a program that learns only after its own parse which options of
   others take a value. The files taken before are dropped and the
   entries' values left as they are. Returns 1, or 0 without an object. */
int zvRetakeFiles(int argc, char* const* argv, zvOptions* options,
                  int (*takes_value)(const char* option, void* data), void* data);
/* Index of the "--" that ends the options of argv, looking on from the
   index first and passing over the values of options' entries; argc when
   there is none. Each argument after it is a file, whatever it begins with. */
int zvEndOfOptions(int argc, char* const* argv, const zvOptions* options, int first);
/* The next file argument, still owned by options, or NULL after the last. */
const char* zvGetFile(zvOptions* options);

/* Registers the help switch and formats the help message (at most 191
   bytes). */
void zvSetHelpMessage(int* help_switch, const char* format, ...) ZV_PRINTF(2, 3);

/* Index of the first entry that argument names ('+' form included for
   switches), or -1. */
int flagEq(const zvOptions* options, const char* argument);
/* Releases an options object; free_values 1 also releases the texts of its
   string options. */
void freeOptions(zvOptions* options, int free_values);
/* freeOptions(data, 1) as an exit callback, for the object still current. */
void optionsExitCB(void* data);

ZV_END_DECLS

#ifdef __cplusplus
// An argument that names no entry: "-" and every argument not beginning
// with '-' are stored as files (others as their exact names, unless the
// object keeps typed names); an unknown
// option is skipped with ignore_unknown, else it ends the program with the
// usage. Returns the arguments consumed after it: 0.
int getArgFile(zvOptions* options, const char* argument);
#endif

#endif
