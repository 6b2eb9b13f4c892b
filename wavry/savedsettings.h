// Settings a setup file carries over from an earlier run: seen, or set
// aside with -nosetup. A saved gain or offset changes every later file, so
// a user is told of it rather than left to wonder.
#pragma once

#include <string>

#include "wavry/playeroptions.h"

// Whether the command line asks to run without the setup file. Looked for
// before the options are made, since making them reads the file.
bool asksForNoSetup(int argc, char* const* argv);

// One line naming the settings read from setup_file that change what is
// played (a gain other than 1, an offset, length or interval other than 0)
// and the file; empty when there are none. settings holds the defaults and
// the setup file's values, before the command line is applied.
std::string savedSettingsNote(const PlayerOptions& settings, const char* setup_file);
