// The player's information mode: what each input file holds, as its
// reader tells from the header, without decoding a sample and without
// saving a setting.
#pragma once

#include "zv/option.h"

// Shows first and every further file of options, in text or as one JSON
// document, each file opened with the command line's plugin options.
// Returns the run's exit status: 0, or 2 when a file could not be read;
// the files after it are still shown.
int showFileInfo(const char* first, zvOptions* options, int argc, char** argv, bool json);
