// Arbitrary bytes through the setup-line reader and the name-value splitter,
// at the sizes the setup files use and at tiny ones, and values written
// with escapes read back through both.
//
// Input: byte 0 picks the code page, byte 1 the tiny sizes; the rest is the
// text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "runtime/textline.h"

namespace {

// libFuzzer reports an abort with the input that caused it.
void check(bool condition) {
  if (!condition) std::abort();
}

std::size_t textLength(const std::vector<char>& buffer) {
  const void* end = std::memchr(buffer.data(), '\0', buffer.size());
  check(end != nullptr);
  return static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data());
}

void checkSplit(int result, const std::vector<char>& name, const std::vector<char>& value) {
  const std::size_t name_length = textLength(name);
  const std::size_t value_length = textLength(value);
  switch (result) {
    case -1: check(name_length == 0 && value_length == 0); break;
    case 1: check(value_length == 0); break;
    case 2: check(value.size() == 1 || value_length > 0); break;
    default: check(false);
  }
}

// Every line of the text, each split; exact-size buffers let the address
// sanitizer see a write one byte too far.
void readAndSplit(const std::uint8_t* text, std::size_t size, int line_size, int name_size,
                  int value_size) {
  MemoryLineSource source(text, size);
  std::vector<char> line(static_cast<std::size_t>(line_size));
  std::vector<char> name(static_cast<std::size_t>(name_size));
  std::vector<char> value(static_cast<std::size_t>(value_size));
  for (;;) {
    const std::size_t before = source.remaining();
    const int length = readLogicalLine(line.data(), line_size, source);
    check(length >= -1 && length < line_size);
    if (length == -1) {
      check(line[0] == '\0' && source.remaining() == 0);
      return;
    }
    // A zero byte of the input is stored like any other.
    check(line[static_cast<std::size_t>(length)] == '\0' &&
          textLength(line) <= static_cast<std::size_t>(length));
    check(source.remaining() < before);
    checkSplit(zvGetNameValueN(line.data(), name.data(), name_size, value.data(), value_size), name,
               value);
  }
}

void readAndSplitAsSetupFiles(const std::uint8_t* text, std::size_t size) {
  MemoryLineSource source(text, size);
  std::vector<char> line(512);
  std::vector<char> name(128);
  std::vector<char> value(8192);
  while (readLogicalLine(line.data(), 512, source) != -1)
    checkSplit(zvGetNameValue(line.data(), name.data(), value.data()), name, value);
}

bool needsEscape(int c) { return c == '\n' || c == '#' || c == '\'' || c == '"' || c == '\\'; }

// Whether "-v " + the escaped value + "\n" splits back into exactly the
// value: no '\r' (a line end anywhere) or '\t' (read as a blank), no blank
// at the start or after another blank, none at the end unless a backslash
// byte precedes it, and no escape written right after an unpaired lead
// byte, which would pair with the escaping backslash.
bool keepsValue(const std::string& value) {
  int previous = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const int c = static_cast<unsigned char>(value[i]);
    if (c == '\r' || c == '\t') return false;
    if (c == ' ' && (i == 0 || value[i - 1] == ' ')) return false;
    if (c == ' ' && i + 1 == value.size() && value[i - 1] != '\\') return false;
    const bool completes_pair = zvIsMbPair(previous, c) != 0;
    if (!completes_pair && needsEscape(c) && zvIsMbPair(previous, '\\')) return false;
    previous = completes_pair ? 0 : c;
  }
  return true;
}

void roundTrip(const std::string& value) {
  char* written = nullptr;
  std::size_t written_size = 0;
  std::FILE* stream = open_memstream(&written, &written_size);
  check(stream != nullptr);
  std::fputs("-v ", stream);
  const int count = zvFPutEscapedString(value.c_str(), stream);
  std::fputc('\n', stream);
  std::fclose(stream);
  check(count >= static_cast<int>(value.size()) && written_size == static_cast<std::size_t>(count) + 4);

  if (keepsValue(value)) {
    MemoryLineSource source(written, written_size);
    std::vector<char> line(written_size + 1);
    std::vector<char> name(8);
    std::vector<char> read_value(value.size() + 2);
    check(readLogicalLine(line.data(), static_cast<int>(line.size()), source) ==
          static_cast<int>(written_size) - 1);
    check(source.remaining() == 0);
    const int result = zvGetNameValueN(line.data(), name.data(), static_cast<int>(name.size()),
                                       read_value.data(), static_cast<int>(read_value.size()));
    check(result == (value.empty() ? 1 : 2));
    check(std::strcmp(name.data(), "-v") == 0);
    check(value == read_value.data());
  }
  std::free(written);
}

constexpr MbCodePage kPages[] = {MbCodePage::SingleByte, MbCodePage::ShiftJis, MbCodePage::Gbk,
                                 MbCodePage::Uhc, MbCodePage::Big5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  selectMbCodePage(kPages[data[0] % (sizeof kPages / sizeof kPages[0])]);
  const int line_size = 1 + data[1] % 8;
  const int name_size = 1 + (data[1] >> 3) % 4;
  const int value_size = 1 + (data[1] >> 5);
  const std::uint8_t* text = data + 2;
  const std::size_t text_size = size - 2;

  readAndSplitAsSetupFiles(text, text_size);
  readAndSplit(text, text_size, line_size, name_size, value_size);

  std::string value;
  for (std::size_t i = 0; i < text_size; ++i)
    if (text[i] != 0) value += static_cast<char>(text[i]);
  roundTrip(value);
  return 0;
}
