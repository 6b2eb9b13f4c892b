// The usage: the usage line with the file labels, one line per option entry,
// the help line, and the printers that end the program after them.
#include <cstdarg>
#include <cstdio>

#include "options/options.h"
#include "options/traces.h"
#include "options/usage.h"
#include "options/values.h"
#include "runtime/diagnostics.h"
#include "runtime/exit.h"
#include "runtime/memory.h"
#include "runtime/text.h"

// --- Usage line and printers -------------------------------------------------

namespace {

constexpr int kOptionWidth = 32;
// Both filePart and its caller depend on this size: filePart gets a bare pointer and appends up to
// this limit, so any buffer passed to it must be at least this big.
constexpr int kFilePartSize = 256;

void printOptionLines(const zvOptions* options) {
  // A null table prints nothing, whatever num_option says.
  for (int i = 0; options->table != nullptr && i < options->num_option; ++i)
    printOptionUsage(&options->table[i], kOptionWidth);
}

// A blank and each file label, at most 255 bytes in all.
void filePart(const zvOptions* options, char* part) {
  // zvStrCat appends, so the buffer has to start as an empty text.
  part[0] = '\0';
  for (int i = 0; options->file_labels != nullptr && i < options->num_file; ++i) {
    const char* label = options->file_labels[i];
    char piece[ZV_OPTION_VALUE_SIZE];
    // Each piece brings its own leading blank, so labels "in" and "out" give " in out". A null
    // label still adds its blank.
    formatText(piece, sizeof piece, " %s", label != nullptr ? label : "");  // fixed text
    zvStrCat(part, kFilePartSize, piece);
  }
}

void printUsageLine(const zvOptions* options) {
  if (options == nullptr) return;
  char part[kFilePartSize];
  filePart(options, part);
  // Traced before the name check, so the counts show up even when no usage line is printed.
  traceUsageHeader(options->num_file, options->num_option);
  if (options->program_name == nullptr) return;
  std::FILE* out = zvGetStdout();
  if (options->num_option > 0) {
    // No blank stands before the last %s because part begins with one whenever there are files,
    // and is empty otherwise.
    std::fprintf(out, "usage: %s [options...]%s\n", options->program_name, part);  // fixed text
    std::fputs("options:\n", out);  // fixed text
  } else {
    std::fprintf(out, "usage: %s%s\n", options->program_name, part);  // fixed text
  }
}

}  // namespace

void zvPrintUsageHeader(void) { printUsageLine(zv_current_options); }

// Unlike the printers below, this one returns to its caller, with 1 even when every entry was
// hidden.
int zvPrintOptions(zvOptions* options) {
  if (options == nullptr) return 0;
  printOptionLines(options);
  return 1;
}

void zvPrintUsageOptions(void) { printUsageOptionsAndExit(1); }

// Ends the program even without current options; then only the lines and the blank line are left
// out.
void printUsageOptionsAndExit(int status) {
  if (zv_current_options != nullptr) {
    printOptionLines(zv_current_options);
    std::fputs("\n", zvGetStdout());  // fixed text
  }
  zvExit(status);
}

void zvPrintUsage(void) {
  printUsageLine(zv_current_options);
  zvPrintUsageOptions();
}

// The message is formatted before anything is printed, and cut to the buffer's size.
void zvUsageError(const char* format, ...) {
  char text[ZV_OPTION_VALUE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  formatTextV(text, sizeof text, format, arguments);
  va_end(arguments);
  if (zv_current_options == nullptr) {
    zvMessage("%s\n", text);  // fixed text
    // zvExit does not return, which the unguarded use of zv_current_options below relies on.
    zvExit(1);
  }
  if (zv_current_options->program_name != nullptr)
    zvMessage("%s: %s\n", zv_current_options->program_name, text);  // fixed text
  zvPrintUsage();
}

// --- Option lines ------------------------------------------------------------

namespace {

constexpr int kTextSize = ZV_OPTION_VALUE_SIZE;
constexpr int kColumnSize = 256;

bool isEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// Takes the first piece of the label, so "a|b" gives "a". The piece is an owned copy and is
// released once copied into name, which must hold kTextSize bytes.
void valueName(const zvOption* entry, char* name) {
  char* label = xzvGetOptionLabel(entry, 0);
  zvStrCopy(name, kTextSize, label != nullptr ? label : "???");  // fixed text
  xzvFree(label);
}

void flagsText(const zvOption* entry, char* flags) {
  if (isEmpty(entry->long_flag)) {
    zvStrCopy(flags, kTextSize, entry->flag);
  } else {
    formatText(flags, kTextSize, "%s %s", entry->flag, entry->long_flag);  // fixed text
  }
}

void switchColumn(const zvOption* entry, const char* flags, const char* name, char* column) {
  if (isEmpty(entry->label)) {
    zvStrCopy(column, kColumnSize, flags);
  } else if (entry->value == nullptr) {
    formatText(column, kColumnSize, "%s  (%s)", flags, name);  // fixed text
  } else {
    char state[kTextSize];
    optionValueToString(entry, state, kTextSize);  // as the setup file saves it
    // With flags "-v", label "verbose" and a variable of 1 this gives "-v  (verbose[True])".
    formatText(column, kColumnSize, "%s  (%s[%s])", flags, name, state);  // fixed text
  }
}

// The current value is shown only for entries that have a default.
void valueColumn(const zvOption* entry, const char* flags, const char* name, char* column) {
  char value[kTextSize] = "";
  // The order matters: value is looked at only after the conversion returned 1. An unknown type
  // code or an empty text falls through to the form without brackets.
  if (entry->value != nullptr && entry->default_value != nullptr &&
      optionValueToString(entry, value, kTextSize) == 1 && value[0] != '\0') {
    formatText(column, kColumnSize, "%s %s[%s]", flags, name, value);  // fixed text
  } else {
    formatText(column, kColumnSize, "%s %s", flags, name);  // fixed text
  }
}

}  // namespace

// An entry without a short flag or a description is hidden, even if it has a long flag.
int printOptionUsage(const zvOption* entry, int width) {
  if (entry == nullptr || isEmpty(entry->flag) || isEmpty(entry->description)) return 0;
  char name[kTextSize], flags[kTextSize], column[kColumnSize];
  valueName(entry, name);
  flagsText(entry, flags);
  if (optionTypeCode(entry) == ZV_TYPE_BOOLEAN) {
    switchColumn(entry, flags, name, column);
  } else {
    valueColumn(entry, flags, name, column);
  }
  // The width is a minimum: a longer column is printed whole and pushes the colon to the right.
  std::fprintf(zvGetStdout(), "    %-*s: %s\n", width, column, entry->description);  // fixed text
  return 1;
}

// --- Help line ---------------------------------------------------------------

namespace {

constexpr int kHelpWidth = 24;

// Formats the text of a help line (at most 191 bytes) and prints it.
void printFormattedHelp(const char* format, va_list arguments) {
  char text[ZV_OPTION_VALUE_SIZE];
  printHelpLine(zv_current_options, formatTextV(text, sizeof text, format, arguments));
}

}  // namespace

void printHelpLine(const zvOptions* options, const char* text) {
  if (text == nullptr) text = "";
  if (options == nullptr) {
    std::fprintf(zvGetStdout(), "%s\n", text);  // fixed text
    return;
  }
  char column[ZV_OPTION_VALUE_SIZE] = "";
  if (options->program_name != nullptr)
    // fixed text
    formatText(column, sizeof column, "%s (%d)", options->program_name, options->help_number);
  // "prog (2)" takes 8 of the 24 columns, so 16 blanks follow before the dash. Without a program
  // name the column is all blanks.
  std::fprintf(zvGetStdout(), "%-*s- %s\n", kHelpWidth, column, text);  // fixed text
}

void zvPrintHelp(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  printFormattedHelp(format, arguments);
  va_end(arguments);
}

// Here text is printed as it stands, not used as a format, so a percent sign in it has no special
// meaning.
void printHelpAndUsageAndExit(int status, const char* text) {
  printHelpLine(zv_current_options, text);
  printUsageLine(zv_current_options);
  printUsageOptionsAndExit(status);
}

void zvPrintHelpAndUsage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  printFormattedHelp(format, arguments);
  // The argument list is closed first because zvPrintUsage never returns.
  va_end(arguments);
  zvPrintUsage();
}
