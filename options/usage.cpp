// The usage: the usage line with the file labels, the option lines, and the
// printers that end the program after them.
#include "options/usage.h"

#include <cstdarg>
#include <cstdio>

#include "options/formattext.h"
#include "options/options.h"
#include "runtime/diagnostics.h"
#include "runtime/exitcallbacks.h"
#include "runtime/text.h"

namespace {

constexpr int kOptionWidth = 32;
constexpr int kFilePartSize = 256;

void printOptionLines(const zvOptions* options) {
  for (int i = 0; options->table != nullptr && i < options->num_option; ++i)
    printOptionUsage(&options->table[i], kOptionWidth);
}

// A blank and each file label, at most 255 bytes in all.
void filePart(const zvOptions* options, char* part) {
  part[0] = '\0';
  for (int i = 0; options->file_labels != nullptr && i < options->num_file; ++i) {
    const char* label = options->file_labels[i];
    char piece[ZV_OPTION_VALUE_SIZE];
    formatText(piece, sizeof piece, " %s", label != nullptr ? label : "");
    zvStrCat(part, kFilePartSize, piece);
  }
}

void printUsageLine(const zvOptions* options) {
  if (options == nullptr) return;
  char part[kFilePartSize];
  filePart(options, part);
  zvDebug(40, "zvPrintUsageHeader", "num_file = %d, num_option = %d\n", options->num_file,
          options->num_option);
  if (options->program_name == nullptr) return;
  std::FILE* out = zvGetStdout();
  if (options->num_option > 0) {
    std::fprintf(out, "usage: %s [options...]%s\n", options->program_name, part);
    std::fputs("options:\n", out);
  } else {
    std::fprintf(out, "usage: %s%s\n", options->program_name, part);
  }
}

}  // namespace

void zvPrintUsageHeader(void) { printUsageLine(zv_current_options); }

int zvPrintOptions(zvOptions* options) {
  if (options == nullptr) return 0;
  printOptionLines(options);
  return 1;
}

void zvPrintUsageOptions(void) {
  if (zv_current_options != nullptr) {
    printOptionLines(zv_current_options);
    std::fputs("\n", zvGetStdout());
  }
  zvExit(1);
}

void zvPrintUsage(void) {
  printUsageLine(zv_current_options);
  zvPrintUsageOptions();
}

void zvUsageError(const char* format, ...) {
  char text[ZV_OPTION_VALUE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  formatTextV(text, sizeof text, format, arguments);
  va_end(arguments);
  if (zv_current_options == nullptr) {
    zvMessage("%s\n", text);
    zvExit(1);
  }
  if (zv_current_options->program_name != nullptr)
    zvMessage("%s: %s\n", zv_current_options->program_name, text);
  zvPrintUsage();
}
