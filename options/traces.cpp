// Every trace of the folder, with its label, level and text.
#include "options/traces.h"

#include "runtime/diagnostics.h"

// --- The command line ---

void traceOptionsInitialised() { zvDebug(40, "initOptions", "done\n"); }  // fixed text

void traceSetupFileOfOptions(const char* setup_file) {
  zvDebug(50, "_zvGetOptions", "zv_setup_file = %s\n", traceText(setup_file));  // fixed text
}

void traceSetupFileReadForOptions(const char* setup_file) {
  zvDebug(50, "_zvGetOptions", "zvReadSetup OK: %s\n", setup_file);  // fixed text
}

void traceFlagLookup(const char* argument) {
  zvDebug(40, "flagEq", "flag = %s\n", argument);  // fixed text
}

void traceOptionValueSet() { zvDebug(40, "setOptionValue", "done\n"); }  // fixed text

void traceArgumentTaking(int argc, int i) {
  // fixed text, sic: as designed (no function has this name)
  zvDebug(40, "zvGetOptionValue", "in: argc = %d, i = %d\n", argc, i);
}

void traceArgumentsTaken() {
  zvDebug(40, "zvGetOptionsValue", "zvGetOptionValue done\n");  // fixed text, sic: as designed
}

void traceFileArgument() { zvDebug(40, "getArgFile", "in\n"); }  // fixed text

void traceFileTaken(int slot, const char* name) {
  zvDebug(20, "getArgFile", "options->files[%d] = %s\n", slot, name);  // fixed text
}

void traceFileAsked(int file_index, int num_file) {
  zvDebug(20, "zvGetFile", "options->file_index = %d, options->num_file = %d\n", file_index,
          num_file);  // fixed text
}

// --- Setup files ---

namespace {

constexpr const char* kSetSetupLabel = "zvSetSetup";  // fixed text
constexpr const char* kReadLabel = "zvReadSetup";     // fixed text
constexpr const char* kWriteLabel = "zvWriteSetup";   // fixed text

}  // namespace

void traceSetupNaming(const char* filename) {
  zvDebug(20, kSetSetupLabel, "filename = %s\n", filename);  // fixed text
}

void traceSetupNameParts(int size, const char* dir, const char* base) {
  // fixed text
  zvDebug(100, kSetSetupLabel, "size = %d, appdir = %s, basename = %s\n", size, dir, base);
}

void traceSetupNamed(const char* setup_file) {
  zvDebug(80, kSetSetupLabel, "zv_setup_file = %s\n", setup_file);  // fixed text
}

void traceSetupReading(const char* filename) {
  zvDebug(80, kReadLabel, "filename = %s\n", filename);  // fixed text
}

void traceSetupReadingAs(const char* name, const char* setup_file) {
  // fixed text
  zvDebug(80, kReadLabel, "filename = %s, zv_setup_file = %s\n", name, traceText(setup_file));
}

void traceSetupNotOpened(const char* name) {
  zvDebug(80, kReadLabel, "can't open %s\n", name);  // fixed text
}

void traceSetupLine(const char* name, const char* value) {
  zvDebug(100, kReadLabel, "name = %s, value = %s\n", name, value);  // fixed text
}

void traceSetupEntry(int index) { zvDebug(100, kReadLabel, "j = %d\n", index); }  // fixed text

void traceSetupKeyAlreadyGiven(const char* name) {
  zvDebug(80, kReadLabel, "%s: already updated\n", name);  // fixed text
}

void traceSetupValueConverting() {
  // fixed text, sic: as designed (the function is convertOptionValue)
  zvDebug(100, kReadLabel, "call zvConvertOptionValue\n");
}

void traceSetupWriting(const char* exact_name) {
  zvDebug(40, kWriteLabel, "exactname = %s\n", exact_name);  // fixed text
}

void traceSetupWritten() { zvDebug(40, kWriteLabel, "done\n"); }  // fixed text

// --- Usage ---

void traceUsageHeader(int num_file, int num_option) {
  zvDebug(40, "zvPrintUsageHeader", "num_file = %d, num_option = %d\n", num_file,
          num_option);  // fixed text
}

// --- Values ---

namespace {

constexpr const char* kConvertLabel = "convertOptionValue";  // fixed text

}  // namespace

void traceOptionLabel(const char* label) {
  zvDebug(50, "xzvGetOptionLabel", "label = %s\n", label);  // fixed text
}

void traceConversionStarted() { zvDebug(40, kConvertLabel, "in\n"); }  // fixed text

void traceConversionOfNothing() { zvDebug(40, kConvertLabel, "value is NULL\n"); }  // fixed text

void traceConversionText(const char* text) {
  zvDebug(40, kConvertLabel, "value = %s\n", text);  // fixed text
}

void traceConversionJudgedText(const char* text) {
  zvDebug(60, kConvertLabel, "string = %s\n", text);  // fixed text
}

void traceConversionDone() { zvDebug(40, kConvertLabel, "done\n"); }  // fixed text

void traceStringStored(int init_flag, const char* value) {
  zvDebug(40, kConvertLabel, "ZV_TYPE_STRING: init_flag = %d, value = %s\n", init_flag,
          traceText(value));  // fixed text
}

void traceLongStored(const char* text, long value) {
  zvDebug(40, kConvertLabel, "ZV_TYPE_LONG: string = %s, value = %ld\n", text,
          value);  // fixed text
}

void tracePathStored(int init_flag, const char* value) {
  zvDebug(40, kConvertLabel, "ZV_TYPE_PATH: init_flag = %d, value = %s\n", init_flag,
          traceText(value));
}
