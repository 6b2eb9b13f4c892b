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

#ifdef __cplusplus
#include <cstddef>
#include <cstdio>

// Where the line reader takes its characters from, and the reader itself
// over any such source, so that a stream, the console and a byte buffer
// (tests, fuzzing) all go through the same code.
class LineSource {
 public:
  // The next byte as an unsigned char value, or EOF at the end of the input
  // or on a read error.
  virtual int next() = 0;
  // Gives back c, the byte just returned by next(), to be read again.
  virtual void pushBack(int c) = 0;

 protected:
  ~LineSource() = default;
};

// Reads a byte buffer; the buffer must outlive the source.
class MemoryLineSource final : public LineSource {
 public:
  MemoryLineSource(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}

  int next() override { return position_ < size_ ? data_[position_++] : EOF; }
  void pushBack(int) override {
    if (position_ > 0) --position_;
  }
  // Bytes not read yet.
  std::size_t remaining() const { return size_ - position_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// One logical line of source into buffer (size bytes with the terminator):
// the bytes placed, or -1 when the input ended before any.
int readLogicalLine(char* buffer, int size, LineSource& source);
#endif

#endif
