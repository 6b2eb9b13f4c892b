// Command-line options that nobody takes. The player passes unknown options
// over, since the plugins read the same command line; once the plugins are
// open, what none of them knows either is a typing slip worth a word.
#pragma once

#include <initializer_list>

#include "pluginio/pluginio.h"

// Warns "Unknown option: FLAG (ignored)" for each option of argv that
// neither player's table nor an open plugin of plugins knows. An option's
// value is passed over with it; a NULL plugin is none.
void warnUnknownOptions(int argc, char* const* argv, const zvOptions* player,
                        std::initializer_list<zvPlugin*> plugins);
