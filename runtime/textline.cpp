// The lexical layer of setup files: reading one logical line (comments
// dropped, empty lines skipped, continuations joined, quoted text kept
// together), splitting it into a name and a value, and writing a value with
// exactly the escapes the two undo. Every step is byte by byte and aware of
// two-byte characters.
#include <cstddef>
#include <cstdio>

#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textline.h"
#include "runtime/traces.h"

// --- Logical lines -----------------------------------------------------------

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
        traceQuotationFinished(c);
      }
    } else if (c == '\'' || c == '"') {
      quote_ = c;
      traceQuotationStarted(c);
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

// --- Name and value ----------------------------------------------------------

namespace {

// A caller's buffer that keeps at most size-1 of the bytes given to it and
// counts the rest.
class PartBuffer {
 public:
  PartBuffer(char* buffer, int size)
      : buffer_(size > 0 ? buffer : nullptr),
        capacity_(buffer != nullptr && size > 0 ? static_cast<std::size_t>(size) - 1 : 0) {
    terminate();
  }

  void give(char c) {
    if (count_ < capacity_) buffer_[count_] = c;
    ++count_;
  }
  bool empty() const { return count_ == 0; }
  void terminate() {
    if (buffer_ != nullptr) buffer_[stored()] = '\0';
  }

  // Drops trailing blanks, except one right after a backslash byte, which
  // an escaped backslash before a blank left; a value of blanks only keeps
  // one of them.
  void trimTrailingBlanks() {
    std::size_t end = stored();
    while (end > 0 && buffer_[end - 1] == ' ' && !(end >= 2 && buffer_[end - 2] == '\\')) --end;
    if (end == 0 && stored() > 0) end = 1;
    count_ = end;
  }

 private:
  std::size_t stored() const { return count_ < capacity_ ? count_ : capacity_; }

  char* buffer_;
  std::size_t capacity_;
  std::size_t count_ = 0;
};

bool isBlank(int c) { return c == ' ' || c == '\t'; }
bool isLineEnd(int c) { return c == '\n' || c == '\r'; }

class NameValueSplitter {
 public:
  NameValueSplitter(char* name, int name_size, char* value, int value_size)
      : name_(name, name_size), value_(value, value_size) {}

  int split(const char* line) {
    if (line == nullptr) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
    while (*p != '\0' && take(p)) {
    }
    return finish();
  }

 private:
  // Handles the character at p and moves p past what it used; false when
  // the parse stops.
  bool take(const unsigned char*& p) {
    const int c = *p++;
    const bool escaped = previous_ == '\\';
    if (c == '#' && !escaped) return skipComment(p);
    if (isLineEnd(c)) {
      if (c == '\r' && *p == '\n') ++p;  // one line end, not two
      const bool stops = previous_ != '\\' && previous_ != 0 && (in_value_ || !name_.empty());
      previous_ = c;
      return !stops;
    }
    if (isBlank(c) && !escaped) {
      takeBlank(c);
      return true;
    }
    const bool completes_pair = zvIsMbPair(previous_, c) != 0;
    if (c == '\\' && !escaped && !completes_pair) {
      previous_ = c;
      return true;
    }
    if (c == '\t')
      part().give(' ');
    else if (c == 'n' && escaped && in_value_)
      part().give('\n');
    else
      part().give(static_cast<char>(c));
    previous_ = completes_pair || (escaped && c == '\\') ? 0 : c;
    return true;
  }

  // From a '#' to the line end; the parse goes on after it only while the
  // name has not ended.
  bool skipComment(const unsigned char*& p) {
    while (*p != '\0' && !isLineEnd(*p)) ++p;
    if (*p == '\0' || in_value_) return false;
    if (*p++ == '\r' && *p == '\n') ++p;
    previous_ = '\n';
    return true;
  }

  void takeBlank(int c) {
    if (!in_value_) {
      if (!name_.empty()) {
        name_.terminate();
        in_value_ = true;
      }
    } else if (!isBlank(previous_)) {
      value_.give(' ');
    }
    previous_ = c;
  }

  int finish() {
    name_.terminate();
    if (part().empty()) return in_value_ ? 1 : -1;
    if (!in_value_) return 1;
    value_.trimTrailingBlanks();
    value_.terminate();
    return 2;
  }

  PartBuffer& part() { return in_value_ ? value_ : name_; }

  PartBuffer name_;
  PartBuffer value_;
  bool in_value_ = false;
  int previous_ = 0;
};

}  // namespace

int zvGetNameValueN(const char* line, char* name, int name_size, char* value, int value_size) {
  return NameValueSplitter(name, name_size, value, value_size).split(line);
}

int zvGetNameValue(const char* line, char* name, char* value) {
  return zvGetNameValueN(line, name, 128, value, 8192);
}

// --- Escaped writing ---------------------------------------------------------

namespace {

// The byte to write after a backslash for c, or 0 when c is written as is.
int escapeFor(int c) {
  switch (c) {
    case '\n': return 'n';
    case '#':
    case '\'':
    case '"':
    case '\\': return c;
    default: return 0;
  }
}

}  // namespace

int zvFPutEscapedString(const char* text, FILE* stream) {
  if (text == nullptr || stream == nullptr) return -1;
  int count = 0;
  int previous = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const int c = static_cast<unsigned char>(*p);
    // The trail byte of a two-byte character is never escaped, even when it
    // has the value of the backslash.
    const bool completes_pair = zvIsMbPair(previous, c) != 0;
    const int escape = completes_pair ? 0 : escapeFor(c);
    previous = completes_pair ? 0 : c;
    if (escape != 0) {
      std::putc('\\', stream);
      std::putc(escape, stream);
      count += 2;
    } else {
      std::putc(c, stream);
      ++count;
    }
  }
  return count;
}
