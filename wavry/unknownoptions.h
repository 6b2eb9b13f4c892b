// Command-line options that nobody takes. The player passes unknown options
// over, since the plugins read the same command line; once the plugins are
// open, what none of them knows either is a typing slip worth a word.
#pragma once

#include <initializer_list>

#include "pluginio/pluginio.h"

// Takes player's file arguments again once the plugin search path is set,
// passing each option that a plugin on that path declares with a value
// over together with its value, so that "-amp 0.25" is no input file "0.25".
// A line whose options the player knows all is left as the first parse
// took it.
void takeFilesPastPluginValues(int argc, char* const* argv, zvOptions* player);

// Warns "Unknown option: FLAG (ignored)" for each option of argv that
// neither player's table nor an open plugin of plugins knows, unless
// quiet; one that names a file is said to be no option, quiet or not. An
// option's value is passed over with it, as the player's parse passed it
// over; a NULL plugin is none. Nothing after "--" is an option.
void warnUnknownOptions(int argc, char* const* argv, const zvOptions* player,
                        std::initializer_list<zvPlugin*> plugins, bool quiet);

// For a run left without inputs: each option that player's table does not
// know and that names a file is said to be no option.
void nameFilesTakenAsOptions(int argc, char* const* argv, const zvOptions* player);
