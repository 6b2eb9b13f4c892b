// The one-line help header: program name and help number, then the text.
#include <cstdarg>
#include <cstdio>

#include "options/formattext.h"
#include "options/options.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"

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
    std::fprintf(zvGetStdout(), "%s\n", text);
    return;
  }
  char column[ZV_OPTION_VALUE_SIZE] = "";
  if (options->program_name != nullptr)
    formatText(column, sizeof column, "%s (%d)", options->program_name, options->help_number);
  std::fprintf(zvGetStdout(), "%-*s- %s\n", kHelpWidth, column, text);
}

void zvPrintHelp(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  printFormattedHelp(format, arguments);
  va_end(arguments);
}

void zvPrintHelpAndUsage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  printFormattedHelp(format, arguments);
  va_end(arguments);
  zvPrintUsage();
}
