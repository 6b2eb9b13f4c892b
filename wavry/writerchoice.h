// Which writer an output file gets when no output plugin is named: the
// one its name's extension chooses, else the one that has the -OF type,
// else output_wav for a name without an extension, a device or the
// standard output. A name whose extension no writer takes is refused, so
// that no file is ever written in a format its name does not say.
#pragma once

#include <string>

// The writer for the output file name with the -OF text file_type (empty
// when none); ends the run with status 1 when no writer takes the name.
std::string fileWriterFor(const char* name, const char* file_type);
