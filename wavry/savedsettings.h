// Settings a setup file carries over from an earlier run: seen, or set
// aside with -nosetup. A saved gain or offset changes every later file, so
// a user is told of it rather than left to wonder.
#pragma once

#include <string>

#include "wavry/playeroptions.h"

// Whether the command line asks to run without the setup file: -nosetup,
// or --help and --version, which answer the same whatever was saved.
// Looked for before the options are made, since making them reads the
// file; the values of settings' options are passed over as the parse
// passes them.
bool asksForNoSetup(const PlayerOptions& settings, int argc, char* const* argv);

// The status the help ends with: 0 when the last argument that names the
// help switch is its GNU long form, --help; 1 for -h.
int helpExitStatus(const PlayerOptions& settings, int argc, char* const* argv);

// One line naming the settings read from setup_file that change what is
// played or how (a gain other than 1, an offset, length or interval other
// than 0, a buffer length, output plugin or plugin path other than the
// default) and the file; empty when there are none. settings holds the
// defaults and the setup file's values, before the command line is
// applied.
std::string savedSettingsNote(const PlayerOptions& settings, const char* setup_file);

// list, a ';'-separated list of directories, with each entry the full path
// it names from the current directory, so that a saved list names the
// same directories in every later run; empty entries are dropped.
std::string absolutePathList(const char* list);
