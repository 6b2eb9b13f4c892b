/* A C program's use of the option parser, compiled as C11: main's argv and
   a table of string literals pass without casts. */
#include <stddef.h>

#include "options/options.h"

static int quiet = 0;
static int buffer_length = 0;

static zvOption table[] = {
    {"-q", "-quiet", "quiet mode", NULL, ZV_TYPE_BOOLEAN, &quiet, NULL},
    {"-buf", NULL, "buffer length", "buffer_length", ZV_TYPE_INT, &buffer_length, "1024"},
};

static const char* file_labels[] = {"<input file...>"};

int parseLikeACProgram(int argc, char** argv, int* quiet_out, int* buffer_length_out) {
  zvOptions* options = _zvGetOptions(argc, argv, 2, table, 1, file_labels);
  zvGetOptionsValue(argc, argv, options);
  *quiet_out = quiet;
  *buffer_length_out = buffer_length;
  freeOptions(options, 1);
  return 1;
}
