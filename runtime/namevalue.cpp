// Splitting a logical line into a name and a value: blanks separate and
// collapse, comments end the line, backslashes escape, and the trail byte
// of a two-byte character is never taken for an escape.
#include <cstddef>

#include "runtime/text.h"
#include "runtime/textline.h"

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
