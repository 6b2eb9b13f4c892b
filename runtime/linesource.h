// Where the line reader takes its characters from, and the reader itself
// over any such source, so that a stream, the console and a byte buffer
// (tests, fuzzing) all go through the same code.
#pragma once

#include <cstddef>
#include <cstdio>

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
