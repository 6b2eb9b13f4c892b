// Reading one logical line of a setup file: comments dropped, empty and
// blank lines skipped, backslash continuations joined and quoted text kept
// together, byte by byte and aware of two-byte characters.
#include "runtime/diagnostics.h"
#include "runtime/linesource.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textline.h"

namespace {

class StreamLineSource final : public LineSource {
 public:
  explicit StreamLineSource(std::FILE* stream) : stream_(stream) {}
  int next() override { return std::getc(stream_); }
  void pushBack(int c) override { std::ungetc(c, stream_); }

 private:
  std::FILE* stream_;
};

// Without a stream the keyboard is read, and pushed-back characters go back
// to the console input.
class ConsoleLineSource final : public LineSource {
 public:
  int next() override { return platformConsoleGetChar(); }
  void pushBack(int c) override { platformConsoleUngetChar(c); }
};

class LineReader {
 public:
  LineReader(char* buffer, int size, LineSource& source)
      : buffer_(buffer), size_(size), source_(source) {}

  int read() {
    buffer_[0] = '\0';
    while (stored_ < size_) {
      int c = nextChar();
      if (c == EOF) break;
      if (!take(c)) break;
    }
    // A full buffer loses its last byte to the terminator; the rest of the
    // line is left for the next call.
    if (stored_ == size_) --stored_;
    buffer_[stored_] = '\0';
    if (stored_ > 0) return stored_;
    return ended_ ? -1 : 0;
  }

 private:
  // The input is not read again after its end: a terminal may deliver more
  // after an end of file, and that belongs to the next call.
  int nextChar() {
    if (ended_) return EOF;
    int c = source_.next();
    if (c == EOF) ended_ = true;
    return c;
  }

  // After a '\r': a following '\n' belongs to the same line end.
  void finishCarriageReturn() {
    int c = nextChar();
    if (c != EOF && c != '\n') source_.pushBack(c);
  }

  // Discards the rest of a comment line; false when the input ended in it.
  bool skipComment() {
    for (;;) {
      int c = nextChar();
      if (c == EOF) return false;
      if (c == '\n') return true;
      if (c == '\r') {
        finishCarriageReturn();
        return true;
      }
    }
  }

  bool holdsText() const { return words_ > 0 || word_length_ > 0; }

  // Handles one character; false when the line is finished.
  bool take(int c) {
    const bool escaped = previous_ == '\\';
    if (quote_ == 0 && c == '#' && !escaped) {
      if (!skipComment() || holdsText()) return false;
      previous_ = '\n';
      return true;
    }
    if ((c == '\n' && quote_ == 0) || c == '\r') return takeLineEnd(c, escaped);
    buffer_[stored_++] = static_cast<char>(c);
    if ((c == ' ' && quote_ == 0) || c == '\t') {
      if (word_length_ > 0) ++words_;
      word_length_ = 0;
      previous_ = c;
      return true;
    }
    ++word_length_;
    const bool completes_pair = zvIsMbPair(previous_, c) != 0;
    if (!escaped && !completes_pair) trackQuotation(c);
    previous_ = completes_pair || (escaped && c == '\\') ? 0 : c;
    return true;
  }

  bool takeLineEnd(int c, bool escaped) {
    if (c == '\r') finishCarriageReturn();
    previous_ = c;
    if (escaped) {
      // The continuing backslash is the last byte stored and part of the
      // current word; it leaves with the line end.
      --stored_;
      --word_length_;
      return true;
    }
    // Blanks of an empty line stay in the buffer.
    return !holdsText();
  }

  void trackQuotation(int c) {
    if (quote_ != 0) {
      if (c == quote_) {
        quote_ = 0;
        zvDebug(60, "zvFGetNLine", "quotation %c finished\n", c);
      }
    } else if (c == '\'' || c == '"') {
      quote_ = c;
      // This label differs from the function name; log filters match on it
      // as it is.
      zvDebug(60, "zvFetNLine", "quotation %c started\n", c);
    }
  }

  char* buffer_;
  int size_;
  LineSource& source_;
  int quote_ = 0;
  int previous_ = 0;
  int words_ = 0;
  int word_length_ = 0;
  int stored_ = 0;
  bool ended_ = false;
};

}  // namespace

int readLogicalLine(char* buffer, int size, LineSource& source) {
  if (buffer == nullptr || size <= 0) return -1;
  return LineReader(buffer, size, source).read();
}

int zvFGetNLine(char* buffer, int size, FILE* stream) {
  if (stream == nullptr) {
    ConsoleLineSource console;
    return readLogicalLine(buffer, size, console);
  }
  StreamLineSource source(stream);
  return readLogicalLine(buffer, size, source);
}
