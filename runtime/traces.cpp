// Every trace of the folder, with its label, level and text.
#include "runtime/traces.h"

#include "runtime/diagnostics.h"

void traceHomeDir(const char* drive, const char* path, const char* home) {
  // fixed text
  zvDebug(50, "zvGetHomeDir", "drive = %s, path = %s, zv_home_directory = %s\n", drive, path, home);
}

void traceDefaultDir(const char* dir) {
  zvDebug(80, "zvGetDefaultDir", "zv_default_directory = %s\n", dir);  // fixed text
}

void traceApplicationLibDir(const char* dir) {
  // fixed text
  zvDebug(80, "zvGetApplicationLibDir", "zv_application_lib_directory = %s\n", dir);
}

void traceApplicationDir(const char* dir) {
  zvDebug(80, "zvCreateApplicationDir", "dir = %s\n", dir);  // fixed text
}

// The index traced before the callback is added is the count: the slot
// it is about to take.
void traceExitCallbackAdding(int num_callback) {
  zvDebug(20, "zvAddExitCallback", "index = %d, num_callback = %d\n", num_callback,
          num_callback);  // fixed text
}

void traceExitCallbackAdded(int index, int num_callback) {
  zvDebug(20, "zvAddExitCallback", "done: index = %d, num_callback = %d\n", index,
          num_callback);  // fixed text
}

void traceFileInfo(bool found) {
  // fixed text, sic: as designed (a Windows call's name)
  if (found) zvDebug(50, "zvGetFileInfo", "GetFileAttributesEx OK\n");
  // fixed text, sic: as designed (a Windows call's name)
  else
    zvDebug(50, "zvGetFileInfo", "GetFileAttributesEx failed\n");
}

void traceDirSeparatorFound(const char* separator) {
  zvDebug(80, "xzvGetDirName", "dir separator found: %s\n", separator);  // fixed text
}

void traceDirSeparatorNotFound(const char* path) {
  zvDebug(80, "xzvGetDirName", "dir separator not found: %s\n", path);  // fixed text
}

void traceQuotationStarted(int quote) {
  // fixed text, sic: as designed (log filters match the label as it is)
  zvDebug(60, "zvFetNLine", "quotation %c started\n", quote);
}

void traceQuotationFinished(int quote) {
  zvDebug(60, "zvFGetNLine", "quotation %c finished\n", quote);  // fixed text
}
