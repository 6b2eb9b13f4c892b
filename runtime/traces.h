// The runtime's traces, one function each, so that the code that traces
// reads as one call. Each prints its line when its level is on.
#pragma once

// Directories: where each one was found.
void traceHomeDir(const char* drive, const char* path, const char* home);
void traceDefaultDir(const char* dir);
void traceApplicationLibDir(const char* dir);
void traceApplicationDir(const char* dir);

// The exit-callback list before and after a callback is added.
void traceExitCallbackAdding(int num_callback);
void traceExitCallbackAdded(int index, int num_callback);

// Whether the file information of a path could be read.
void traceFileInfo(bool found);

// Whether a path holds a directory separator (the text from it, or the
// whole path).
void traceDirSeparatorFound(const char* separator);
void traceDirSeparatorNotFound(const char* path);

// A quotation of a text line opening and closing, with its quote.
void traceQuotationStarted(int quote);
void traceQuotationFinished(int quote);
