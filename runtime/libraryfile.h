// A look at a library file before the dynamic loader maps it.
#pragma once

// False for an ELF file whose program headers or loadable segments reach
// beyond its end: the loader would map pages past the end of the file,
// and touching them ends the process with SIGBUS. True for everything
// else, which the loader judges itself.
bool librarySegmentsInFile(const char* path);
