// The one-line help header: program name and help number, then the text.
#include <cstdarg>
#include <cstdio>

#include "options/formattext.h"
#include "options/options.h"
#include "options/usage.h"
#include "runtime/diagnostics.h"

namespace {

constexpr int kHelpWidth = 24;

void formatHelp(char* text, const char* format, va_list arguments) {
  if (format == nullptr || std::vsnprintf(text, ZV_OPTION_VALUE_SIZE, format, arguments) < 0)
    text[0] = '\0';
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
  char text[ZV_OPTION_VALUE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  formatHelp(text, format, arguments);
  va_end(arguments);
  printHelpLine(zv_current_options, text);
}

void zvPrintHelpAndUsage(const char* format, ...) {
  char text[ZV_OPTION_VALUE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  formatHelp(text, format, arguments);
  va_end(arguments);
  printHelpLine(zv_current_options, text);
  zvPrintUsage();
}
