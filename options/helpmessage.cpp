// The help switch and message that end the parse with the help output.
#include <cstdarg>

#include "options/formattext.h"
#include "options/options.h"

int* zv_help_switch = nullptr;
char zv_help_message[ZV_OPTION_VALUE_SIZE] = "";

void zvSetHelpMessage(int* help_switch, const char* format, ...) {
  zv_help_switch = help_switch;
  va_list arguments;
  va_start(arguments, format);
  formatTextV(zv_help_message, sizeof zv_help_message, format, arguments);
  va_end(arguments);
}
