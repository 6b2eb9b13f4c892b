// The option machinery's traces, one function each, so that the code that
// traces reads as one call. Each prints its line when its level is on.
#pragma once

// --- The command line (options.cpp) ---
void traceOptionsInitialised();
// The setup file read before the command line, and that it was read.
void traceSetupFileOfOptions(const char* setup_file);
void traceSetupFileReadForOptions(const char* setup_file);
void traceFlagLookup(const char* argument);
void traceOptionValueSet();
// One argument taken at index i, and the end of the arguments.
void traceArgumentTaking(int argc, int i);
void traceArgumentsTaken();
void traceFileArgument();
void traceFileTaken(int slot, const char* name);
void traceFileAsked(int file_index, int num_file);

// --- Setup files (setup.cpp) ---
// Naming the setup file: the name asked for, its parts, the name kept.
void traceSetupNaming(const char* filename);
void traceSetupNameParts(int size, const char* dir, const char* base);
void traceSetupNamed(const char* setup_file);
// Reading one: the name asked, the name read, a file that cannot be opened.
void traceSetupReading(const char* filename);
void traceSetupReadingAs(const char* name, const char* setup_file);
void traceSetupNotOpened(const char* name);
// One line of it: its name and value, the option entry, whether it counts.
void traceSetupLine(const char* name, const char* value);
void traceSetupEntry(int index);
void traceSetupKeyAlreadyGiven(const char* name);
void traceSetupValueConverting();
// Writing one: the exact name, and that it was written.
void traceSetupWriting(const char* exact_name);
void traceSetupWritten();

// --- Usage (usage.cpp) ---
void traceUsageHeader(int num_file, int num_option);

// --- Values (values.cpp) ---
void traceOptionLabel(const char* label);
// A value's conversion: its start, no text, the text given, the text
// judged, and its end.
void traceConversionStarted();
void traceConversionOfNothing();
void traceConversionText(const char* text);
void traceConversionJudgedText(const char* text);
void traceConversionDone();
// What a text or number option holds after a conversion.
void traceStringStored(int init_flag, const char* value);
void traceLongStored(const char* text, long value);
void tracePathStored(int init_flag, const char* value);
