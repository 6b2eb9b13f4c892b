// The help switch and message that end the parse with the help output.
#include <cstdarg>
#include <cstdio>

#include "options/options.h"

int* zv_help_switch = nullptr;
char zv_help_message[ZV_OPTION_VALUE_SIZE] = "";

void zvSetHelpMessage(int* help_switch, const char* format, ...) {
  zv_help_switch = help_switch;
  zv_help_message[0] = '\0';
  if (format == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  if (std::vsnprintf(zv_help_message, sizeof zv_help_message, format, arguments) < 0)
    zv_help_message[0] = '\0';
  va_end(arguments);
}
