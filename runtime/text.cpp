// Bounded copy, append and formatting, ASCII case folding, the lead and
// trail bytes of the double-byte code pages with the scans that never take a
// trail byte for an ASCII character, and the small numbers of the sound path.
#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "runtime/platform.h"
#include "runtime/text.h"

// --- Bounded copy, formatting and case folding ---------------------------

char* zvStrCopy(char* destination, int size, const char* source) {
  if (destination == nullptr || size < 1) return nullptr;
  std::size_t keep = source != nullptr ? std::strlen(source) : 0;
  if (keep > static_cast<std::size_t>(size - 1)) keep = static_cast<std::size_t>(size - 1);
  std::memcpy(destination, source != nullptr ? source : "", keep);
  destination[keep] = '\0';
  return destination;
}

char* zvStrCat(char* destination, int size, const char* source) {
  if (destination == nullptr) return nullptr;
  if (source == nullptr || source[0] == '\0') return destination;
  if (size < 1) return destination;
  std::size_t length = std::strlen(destination);
  if (length + 1 >= static_cast<std::size_t>(size)) {
    destination[size - 1] = '\0';  // full already: nothing fits
    return destination;
  }
  std::size_t room = static_cast<std::size_t>(size) - length - 1;
  std::size_t keep = std::strlen(source);
  if (keep > room) keep = room;
  std::memcpy(destination + length, source, keep);
  destination[length + keep] = '\0';
  return destination;
}

namespace {
int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
}  // namespace

int zvStrCaseCmp(const char* a, const char* b) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    int difference = foldAscii(*x) - foldAscii(*y);
    if (difference != 0 || *x == '\0') return difference;
  }
}

char* formatTextV(char* buffer, int size, const char* format, va_list arguments) {
  if (buffer == nullptr || size < 1) return buffer;
  if (format == nullptr ||
      std::vsnprintf(buffer, static_cast<std::size_t>(size), format, arguments) < 0)
    buffer[0] = '\0';
  return buffer;
}

char* formatText(char* buffer, int size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  formatTextV(buffer, size, format, arguments);
  va_end(arguments);
  return buffer;
}

// --- Multibyte code pages and scans ------------------------------------------

namespace {

struct ByteRange {
  unsigned char first;
  unsigned char last;
};

constexpr unsigned char kLead = 1;
constexpr unsigned char kTrail = 2;

using ByteTable = std::array<unsigned char, 256>;

template <std::size_t L, std::size_t T>
constexpr ByteTable makeTable(const ByteRange (&leads)[L], const ByteRange (&trails)[T]) {
  ByteTable table{};
  for (const ByteRange& r : leads)
    for (int b = r.first; b <= r.last; ++b) table[b] |= kLead;
  for (const ByteRange& r : trails)
    for (int b = r.first; b <= r.last; ++b) table[b] |= kTrail;
  return table;
}

constexpr ByteRange kSjisLead[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr ByteRange kSjisTrail[] = {{0x40, 0x7E}, {0x80, 0xFC}};
constexpr ByteRange kGbkLead[] = {{0x81, 0xFE}};
constexpr ByteRange kGbkTrail[] = {{0x40, 0x7E}, {0x80, 0xFE}};
constexpr ByteRange kUhcLead[] = {{0x81, 0xFE}};
constexpr ByteRange kUhcTrail[] = {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}};
constexpr ByteRange kBig5Lead[] = {{0x81, 0xFE}};
constexpr ByteRange kBig5Trail[] = {{0x40, 0x7E}, {0xA1, 0xFE}};

constexpr ByteTable kSingleByteTable{};
constexpr ByteTable kShiftJisTable = makeTable(kSjisLead, kSjisTrail);
constexpr ByteTable kGbkTable = makeTable(kGbkLead, kGbkTrail);
constexpr ByteTable kUhcTable = makeTable(kUhcLead, kUhcTrail);
constexpr ByteTable kBig5Table = makeTable(kBig5Lead, kBig5Trail);

const ByteTable& tableFor(MbCodePage page) {
  switch (page) {
    case MbCodePage::ShiftJis: return kShiftJisTable;
    case MbCodePage::Gbk: return kGbkTable;
    case MbCodePage::Uhc: return kUhcTable;
    case MbCodePage::Big5: return kBig5Table;
    case MbCodePage::SingleByte: break;
  }
  return kSingleByteTable;
}

// Chosen from the locale at the first query, unless a test chose first.
const ByteTable* current_table = nullptr;

const ByteTable& currentTable() {
  if (current_table == nullptr)
    current_table = &tableFor(mbCodePageForCodeset(platformLocaleCodeset()));
  return *current_table;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view candidate) { return equalsIgnoringCase(name, candidate); });
}

}  // namespace

MbCodePage mbCodePageForCodeset(const char* codeset) {
  if (codeset == nullptr) return MbCodePage::SingleByte;
  std::string_view name(codeset);
  if (isOneOf(name, {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"}))
    return MbCodePage::ShiftJis;
  if (isOneOf(name, {"GBK", "CP936", "MS936", "WINDOWS-936"})) return MbCodePage::Gbk;
  if (isOneOf(name, {"UHC", "CP949"})) return MbCodePage::Uhc;
  if (isOneOf(name, {"BIG5", "BIG-5", "CP950", "BIG5-HKSCS"})) return MbCodePage::Big5;
  return MbCodePage::SingleByte;
}

void selectMbCodePage(MbCodePage page) { current_table = &tableFor(page); }

int zvIsMbPair(int a, int b) {
  const ByteTable& table = currentTable();
  return (table[a & 0xFF] & kLead) && (table[b & 0xFF] & kTrail) ? 1 : 0;
}

namespace {

// Calls found(position) for every byte equal to c that is not the trail
// byte of a pair; stops early when found returns true.
template <typename Found>
void scanUnpaired(const char* text, int c, Found found) {
  int previous = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (zvIsMbPair(previous, byte)) {
      previous = 0;  // a trail byte never starts a new pair
      continue;
    }
    previous = byte;
    if (byte == static_cast<unsigned char>(c) && found(p)) return;
  }
}

}  // namespace

char* zvStrChr(const char* text, int c) {
  if (text == nullptr) return nullptr;
  if (&currentTable() == &kSingleByteTable)
    return static_cast<unsigned char>(c) != '\0' ? std::strchr(const_cast<char*>(text), c) : nullptr;
  const char* first = nullptr;
  scanUnpaired(text, c, [&](const char* p) {
    first = p;
    return true;
  });
  return const_cast<char*>(first);
}

char* zvStrRChr(const char* text, int c) {
  if (text == nullptr) return nullptr;
  if (&currentTable() == &kSingleByteTable)
    return static_cast<unsigned char>(c) != '\0' ? std::strrchr(const_cast<char*>(text), c) : nullptr;
  const char* last = nullptr;
  scanUnpaired(text, c, [&](const char* p) {
    last = p;
    return false;
  });
  return const_cast<char*>(last);
}

// --- Sound-path numbers ------------------------------------------------------

double zvRound(double x) { return std::floor(x + 0.5); }

// Without the maths library, which the programs and plugins otherwise do
// not need and every run would load for the one line that reports a peak:
// the binary exponent times 20 log10(2), plus the natural logarithm of the
// mantissa, brought within a factor of the square root of two of 1, by the
// series of 2 atanh((m - 1) / (m + 1)). Its ratio of terms is below 0.03,
// so the terms below leave the series exact to a rounding, and the result
// is within a few roundings of log10's. The constant per exponent step is
// split so that its larger part times any exponent is exact.
double zvDecibels(double magnitude) {
  constexpr double kPerOctaveHigh = 0x1.8151824cp+2;  // 20 log10(2), upper 32 bits
  constexpr double kPerOctaveLow = 0x1.d61fabf59b5d8p-32;
  constexpr double kPerNeper = 8.68588963806503655302;  // 20 / ln(10)
  constexpr double kSqrt2 = 1.41421356237309504880;
  constexpr int kMantissaBits = 52;
  constexpr std::uint64_t kMantissa = (std::uint64_t{1} << kMantissaBits) - 1;
  constexpr std::uint64_t kBias = 1023;
  if (magnitude == 0.0) return -HUGE_VAL;
  if (magnitude < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (!(magnitude > 0.0)) return magnitude;  // NaN
  if (magnitude > std::numeric_limits<double>::max()) return magnitude;
  // Subnormal numbers have no implicit leading bit; scaled, they do.
  int exponent = 0;
  if (magnitude < std::numeric_limits<double>::min()) {
    magnitude *= 0x1p64;
    exponent = -64;
  }
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  exponent += static_cast<int>(bits >> kMantissaBits) - static_cast<int>(kBias);
  double mantissa = std::bit_cast<double>((bits & kMantissa) | (kBias << kMantissaBits));
  if (mantissa > kSqrt2) {
    mantissa *= 0.5;
    ++exponent;
  }
  const double z = (mantissa - 1.0) / (mantissa + 1.0);
  const double z2 = z * z;
  // z (1 + z^2 / 3 + z^4 / 5 + ...), smallest terms first.
  double series = 1.0 / 25;
  for (int k = 23; k >= 1; k -= 2) series = series * z2 + 1.0 / k;
  const double by_mantissa = 2.0 * kPerNeper * z * series;
  return exponent * kPerOctaveHigh + (exponent * kPerOctaveLow + by_mantissa);
}

int zvSampBitToByte(int samp_bit, int* is_float) {
  if (is_float != nullptr) *is_float = samp_bit >= 33 ? 1 : 0;
  if (samp_bit >= 34) return 8;
  if (samp_bit >= 24) return 4;
  return 2;
}
