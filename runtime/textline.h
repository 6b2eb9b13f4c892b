/* The lexical layer of setup files: logical lines, name-value splitting and
   the escaped writing that the two undo. */
#ifndef ZV_RUNTIME_TEXTLINE_H
#define ZV_RUNTIME_TEXTLINE_H

#include <stdio.h>

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* Bytes placed in buffer, or -1 when the input ended before any. With no
   stream the console is read. */
int zvFGetNLine(char* buffer, int size, FILE* stream);
/* -1: neither name nor value; 1: a name only; 2: a name and a value. */
int zvGetNameValueN(const char* line, char* name, int name_size, char* value, int value_size);
/* Name size 128, value size 8192. */
int zvGetNameValue(const char* line, char* name, char* value);
/* Bytes written, or -1 for NULL text. Writes no line end. */
int zvFPutEscapedString(const char* text, FILE* stream);

ZV_END_DECLS

#endif
