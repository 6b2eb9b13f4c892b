// Logical lines, name-value splitting and escaped writing of setup files.
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/diagnostics.h"
#include "runtime/platform.h"
#include "runtime/text.h"
#include "runtime/textline.h"
#include "tests/support/tracecapture.h"

namespace {

// Selects a code page for one test and goes back to the locale's choice.
class CodePageScope {
 public:
  // The selection is state that the line reader, the splitter and the writer go by, since none of
  // them takes a page as an argument. A scope must therefore exist before the first call under
  // test.
  explicit CodePageScope(MbCodePage page) { selectMbCodePage(page); }
  // The page that was active before the scope is not remembered; the choice is worked out again
  // from the locale. An inner scope that ends would therefore leave an outer one without its page,
  // so scopes are not to be nested.
  ~CodePageScope() { selectMbCodePage(mbCodePageForCodeset(platformLocaleCodeset())); }
  CodePageScope(const CodePageScope&) = delete;
  CodePageScope& operator=(const CodePageScope&) = delete;
};

// A temporary file holding the given bytes, positioned at its start.
class InputFile {
 public:
  // The rewind puts the position back at the first byte, and C requires such a repositioning
  // between writing and reading one stream. If no temporary file can be made, get() returns null,
  // which tests check before reading.
  explicit InputFile(const std::string& bytes) : file_(std::tmpfile()) {
    if (file_ == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    std::rewind(file_);
  }
  ~InputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  // The object owns its stream, and a copy would close the same stream a second time.
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  FILE* get() const { return file_; }

 private:
  FILE* file_;
};

// Everything written to a memory stream.
class OutputBuffer {
 public:
  // The stream keeps the addresses of data_ and size_ and writes to them later, so the object must
  // stay where it is. Both members are declared before file_, so their initialisers have run
  // before open_memstream sets them.
  OutputBuffer() : file_(open_memstream(&data_, &size_)) {}
  ~OutputBuffer() {
    // Closing comes before freeing because fclose still flushes into the buffer and may move it.
    // The buffer belongs to the caller of open_memstream, so it needs its own free.
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  FILE* get() const { return file_; }
  std::string text() {
    // data_ and size_ are up to date only after a flush or close. Building the string from the
    // size also keeps zero bytes in the output.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  FILE* file_;
};

// Return value and buffer text are compared together, so a right text with a wrong count still
// fails.
struct ReadResult {
  int returned;
  std::string text;
  bool operator==(const ReadResult&) const = default;
};

// GoogleTest finds this overload by the argument's type. Passing the text through PrintToString
// shows line ends and other control bytes as escapes in a failure message.
void PrintTo(const ReadResult& r, std::ostream* os) {
  *os << r.returned << " " << testing::PrintToString(r.text);
}

// Every call's result until the reader reports the end of the input.
std::vector<ReadResult> readAll(FILE* stream, int size) {
  std::vector<ReadResult> results;
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 'X');
  // The bound turns a reader that keeps returning lines at the end of input into a failed
  // comparison instead of an endless loop. A case must reach its end within 64 calls.
  for (int call = 0; call < 64; ++call) {
    int returned = zvFGetNLine(buffer.data(), size, stream);
    // The text is taken up to the first zero byte, so the reader has to terminate the buffer on
    // each call, including the one that returns -1.
    results.push_back({returned, std::string(buffer.data())});
    if (returned == -1) break;
  }
  return results;
}

// A successful read returns the number of bytes stored without the terminator, so text("c d")
// stands for {3, "c d"}.
ReadResult text(const std::string& t) { return {static_cast<int>(t.size()), t}; }
// The end of input is -1 with an emptied buffer, which sets it apart from a call that returns 0.
const ReadResult kEnd{-1, ""};

// --- Reading logical lines -----------------------------------------------------

struct LineCase {
  // The name becomes part of the test's name, so it must be unique within its table and made of
  // letters, digits or underscores.
  const char* name;
  std::string input;
  std::vector<ReadResult> expected;
  int size = 512;
  MbCodePage page = MbCodePage::SingleByte;
};

// Cycling letters make a lost byte visible. With size 512 the first call keeps indexes 0 to 510,
// index 511 ('r') is lost, and the second call starts at index 512 ('s') and returns the remaining
// 88 bytes.
std::string longLine() {
  std::string line;
  for (int i = 0; i < 600; ++i) line += static_cast<char>('a' + i % 26);
  return line;
}

// Skipped lines leave their blanks behind: two spaces from one line and a tab from the next come
// out in front of "-x 1". The bytes 0x95 0x5C appear under both pages because the outcome differs.
// In Shift-JIS they are one character, so the line ends there and "n" is a second line; with
// single bytes 0x5C is a backslash that joins the lines and vanishes, giving 0x95 followed by "n".
const LineCase kLineCases[] = {
    {"CommentAfterWordsKeepsTheBlankBeforeIt",
     "a b # comment\nc d\n",
     {text("a b "), text("c d"), kEnd}},
    {"CommentRightAfterTextEndsTheLine", "abc#x\nnext\n", {text("abc"), text("next"), kEnd}},
    {"CommentLineIsSkipped", "# alone\n-x 1\n", {text("-x 1"), kEnd}},
    {"BlanksOfSkippedLinesStartTheNextText",
     "# c\n  \n\t\n\n-x 1\n",
     {text("  \t-x 1"), kEnd}},
    {"BlanksBeforeTheEndComeBackAlone", "a\n  \n\n", {text("a"), text("  "), kEnd}},
    {"BackslashBeforeLineEndJoins", "ab\\\ncd\n", {text("abcd"), kEnd}},
    {"BackslashBeforeCrLfJoins", "-x 1 \\\r\n 2\r\n", {text("-x 1  2"), kEnd}},
    {"BackslashAloneOnALineJoinsNothing", "\\\n\nz\n", {text("z"), kEnd}},
    {"EscapedBackslashDoesNotJoin", "-p a\\\\\n-q b\n", {text("-p a\\\\"), text("-q b"), kEnd}},
    {"EscapedHashIsText", "-t \\#1 # c\n", {text("-t \\#1 "), kEnd}},
    {"ApostropheQuotationKeepsHashAndBlanks",
     "-t 'a  # b' # c\nnext\n",
     {text("-t 'a  # b' "), text("next"), kEnd}},
    {"DoubleQuotationKeepsHash", "-t \"#\"\n", {text("-t \"#\""), kEnd}},
    {"QuotationClosesOnlyWithItsOwnMark", "-t 'a\"b # c' d\n", {text("-t 'a\"b # c' d"), kEnd}},
    {"QuotationSpansLineEndKeepingTheLineFeed", "-t 'a\nb'\nz\n", {text("-t 'a\nb'"), text("z"), kEnd}},
    {"EscapedApostropheOpensNoQuotation", "-t it\\'s #c\n", {text("-t it\\'s "), kEnd}},
    {"CarriageReturnEndsEvenAQuotation", "-t 'a\rb'\n", {text("-t 'a"), text("b'\n"), kEnd}},
    {"LastLineWithoutLineEnd", "a\nb", {text("a"), text("b"), kEnd}},
    {"EmptyInput", "", {kEnd}},
    {"CarriageReturnLineEnds", "a\rb\r\nc\n", {text("a"), text("b"), text("c"), kEnd}},
    {"CarriageReturnEndsAComment", "x#c\ry\n# d\r\rz", {text("x"), text("y"), text("z"), kEnd}},
    {"LongLineLosesTheByteThatFilledTheBuffer",
     longLine() + "\n",
     {text(longLine().substr(0, 511)), text(longLine().substr(512)), kEnd}},
    {"SizeOneConsumesOneByteAndReturnsZero", "ab\n", {{0, ""}, {0, ""}, kEnd}, 1},
    {"ShiftJisTrailBackslashDoesNotJoin",
     "\x95\x5C\nn\n",
     {text("\x95\x5C"), text("n"), kEnd},
     512,
     MbCodePage::ShiftJis},
    {"SingleByteBackslashAfterHighByteJoins",
     "\x95\x5C\nn\n",
     {text("\x95n"), kEnd},
     512,
     MbCodePage::SingleByte},
    {"ShiftJisTrailBackslashDoesNotEscapeHash",
     "\x95\x5C# c\n",
     {text("\x95\x5C"), kEnd},
     512,
     MbCodePage::ShiftJis},
    {"SingleByteBackslashAfterHighByteEscapesHash",
     "\x95\x5C# c\n",
     {text("\x95\x5C# c"), kEnd},
     512,
     MbCodePage::SingleByte},
    {"ShiftJisBackslashAfterAPairStillJoins",
     "\x95\x5C\\\nz\n",
     {text("\x95\x5Cz"), kEnd},
     512,
     MbCodePage::ShiftJis},
};

// A failure shows the case's name instead of a dump of the structure's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineReading : public testing::TestWithParam<LineCase> {};

// Comparing the whole sequence up to the end marker also catches a line too many, a line too few,
// and text carried over from one call into the next.
TEST_P(LineReading, ReturnsEachLogicalLine) {
  const LineCase& c = GetParam();
  CodePageScope page(c.page);
  InputFile input(c.input);
  ASSERT_NE(input.get(), nullptr);
  EXPECT_EQ(readAll(input.get(), c.size), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReading, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// The closing readAll shows that the refused calls consumed nothing, as "abc" is still there in
// full. The buffer has no terminator, so it is checked by byte and not as a string.
TEST(LineReadingLimits, SizeZeroOrLessReadsNothingAndLeavesTheBuffer) {
  InputFile input("abc\n");
  ASSERT_NE(input.get(), nullptr);
  char buffer[4] = {'X', 'X', 'X', 'X'};
  EXPECT_EQ(zvFGetNLine(buffer, 0, input.get()), -1);
  EXPECT_EQ(zvFGetNLine(buffer, -5, input.get()), -1);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(readAll(input.get(), 512), (std::vector<ReadResult>{text("abc"), kEnd}));
}

// With size 5, four bytes are kept and the fifth, 'e', is consumed but dropped, so the next call
// begins at 'f'.
TEST(LineReadingLimits, FullBufferStaysTerminatedWithinItsSize) {
  InputFile input("abcdefgh\n");
  ASSERT_NE(input.get(), nullptr);
  std::vector<char> buffer(5, 'X');
  EXPECT_EQ(zvFGetNLine(buffer.data(), 5, input.get()), 4);
  EXPECT_EQ(std::string(buffer.data()), "abcd");
  EXPECT_EQ(zvFGetNLine(buffer.data(), 5, input.get()), 3);
  EXPECT_EQ(std::string(buffer.data()), "fgh");
}

// Standard input stands in for the console; the test swaps it for a file.
class ConsoleInput {
 public:
  // saved_ takes the old stdin before the body replaces it. On destruction the body restores stdin
  // first, and input_ closes the temporary file after that, so stdin does not point to a closed
  // stream.
  explicit ConsoleInput(const std::string& bytes) : input_(bytes), saved_(stdin) {
    stdin = input_.get();
  }
  ~ConsoleInput() { stdin = saved_; }
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

 private:
  InputFile input_;
  FILE* saved_;
};

// After '\r' the reader must look at one more byte to see whether '\n' follows. Here it is 'c',
// which has to go back to the console, where the next direct read finds it. The following line
// then starts with the blank and counts 2 bytes.
TEST(LineReadingConsole, NoStreamReadsTheConsoleAndPushesBackToIt) {
  ConsoleInput console("ab\rc d\n");
  char buffer[512];
  EXPECT_EQ(zvFGetNLine(buffer, sizeof buffer, nullptr), 2);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(platformConsoleGetChar(), 'c');
  EXPECT_EQ(zvFGetNLine(buffer, sizeof buffer, nullptr), 2);
  EXPECT_STREQ(buffer, " d");
  EXPECT_EQ(zvFGetNLine(buffer, sizeof buffer, nullptr), -1);
}

// The escaped quotation mark before x opens nothing, so just two quotations are traced. The
// comparison is exact, including the different prefixes of the started and finished messages. The
// 14 bytes returned include the backslash and the marks, as the reader leaves escapes for the
// splitter.
TEST(LineReadingTraces, QuotationsAreTracedAtLevelSixty) {
  InputFile input("-t 'a' \\\"x \"b\"\n");
  ASSERT_NE(input.get(), nullptr);
  char buffer[512];
  TraceCapture traces(60);
  EXPECT_EQ(zvFGetNLine(buffer, sizeof buffer, input.get()), 14);
  EXPECT_EQ(traces.text(),
            "zvFetNLine: quotation ' started\n"
            "zvFGetNLine: quotation ' finished\n"
            "zvFetNLine: quotation \" started\n"
            "zvFGetNLine: quotation \" finished\n");
}

// 59 is the highest level at which these messages stay silent; the reading itself gives the same
// kind of result with or without tracing.
TEST(LineReadingTraces, QuotationsAreSilentBelowLevelSixty) {
  InputFile input("-t 'a'\n");
  ASSERT_NE(input.get(), nullptr);
  char buffer[512];
  TraceCapture traces(59);
  EXPECT_EQ(zvFGetNLine(buffer, sizeof buffer, input.get()), 6);
  EXPECT_EQ(traces.text(), "");
}

// --- Splitting into name and value ---------------------------------------------

struct SplitCase {
  const char* name;
  std::string line;
  // 2 means a name and a value, 1 a name with an empty value, and -1 that no name was found.
  int returned;
  std::string expected_name;
  std::string expected_value;
  // The default sizes equal the ones zvGetNameValue works with, so a case sets them only to test
  // cutting.
  int name_size = 128;
  int value_size = 8192;
  MbCodePage page = MbCodePage::SingleByte;
};

// An escaped n is a line feed in the value but a plain n in the name. Trailing blanks go, except
// one that follows a backslash byte, so "a", two backslashes and a blank give "a", one backslash
// and the blank. A name that is too long is cut but still consumed whole: "-abcdef x" with size 4
// gives "-ab" and the value "x", not "cdef".
const SplitCase kSplitCases[] = {
    {"BlanksAroundAndBetweenVanish", "  -debug   3  ", 2, "-debug", "3"},
    {"NameOnly", "-help", 1, "-help", ""},
    {"NameWithEmptyValue", "-help   ", 1, "-help", ""},
    {"CommentOnly", "# nothing here", -1, "", ""},
    {"EmptyLine", "", -1, "", ""},
    {"BlanksOnly", "  \t ", -1, "", ""},
    {"EscapedNIsALineFeedInTheValue", "-t a\\nb", 2, "-t", "a\nb"},
    {"EscapedNStaysNInTheName", "-x\\n y", 2, "-xn", "y"},
    {"EscapedHashIsKept", "-t \\#1", 2, "-t", "#1"},
    {"EscapedQuotesAreKept", "-t it\\'s \\\"x\\\"", 2, "-t", "it's \"x\""},
    {"RunsOfBlanksBecomeOne", "-t a   b \t c", 2, "-t", "a b c"},
    {"TabsSeparateNameAndValue", "-t\t\tvalue", 2, "-t", "value"},
    {"EscapedTabIsABlank", "-t a\\\tb", 2, "-t", "a b"},
    {"TrailingBlanksAreRemoved", "-t value   ", 2, "-t", "value"},
    {"BlankAfterABackslashByteStays", "-t a\\\\ ", 2, "-t", "a\\ "},
    {"ValueOfEscapedBlanksKeepsOne", "-t \\ \\ ", 2, "-t", " "},
    {"EscapedBlankJoinsTheName", "a\\ b c", 2, "a b", "c"},
    {"CommentEndsTheValue", "-t a b # c", 2, "-t", "a b"},
    {"CommentLineBeforeTheName", "# c\r\n-x 1", 2, "-x", "1"},
    {"LineEndEndsTheValue", "-x 1\n-y 2", 2, "-x", "1"},
    {"LineEndEndsTheName", "-x\n-y 2", 1, "-x", ""},
    {"EscapedLineEndIsIgnored", "-x a\\\nb", 2, "-x", "ab"},
    // '\r' '\n' is one line end, ignored or not as a whole.
    {"EscapedCrLfIsIgnored", "-x a\\\r\nb", 2, "-x", "ab"},
    {"CrLfAfterAnEscapedBackslashIsIgnored", "-x a\\\\\r\nb", 2, "-x", "a\\b"},
    {"CrLfEndsTheValue", "-x 1\r\n-y 2", 2, "-x", "1"},
    {"NameLongerThanItsBuffer", "-abcdef x", 2, "-ab", "x", 4},
    {"ValueLongerThanItsBuffer", "-n abcdef", 2, "-n", "abc", 128, 4},
    {"ShiftJisTrailBackslashIsStored",
     "-p \x95\x5C x",
     2,
     "-p",
     "\x95\x5C x",
     128,
     8192,
     MbCodePage::ShiftJis},
    {"SingleByteBackslashAfterHighByteEscapes",
     "-p \x95\x5C x",
     2,
     "-p",
     "\x95 x",
     128,
     8192,
     MbCodePage::SingleByte},
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class NameValueSplitting : public testing::TestWithParam<SplitCase> {};

TEST_P(NameValueSplitting, GivesNameAndValue) {
  const SplitCase& c = GetParam();
  CodePageScope page(c.page);
  std::vector<char> name(static_cast<std::size_t>(c.name_size), 'X');
  std::vector<char> value(static_cast<std::size_t>(c.value_size), 'X');
  EXPECT_EQ(zvGetNameValueN(c.line.c_str(), name.data(), c.name_size, value.data(), c.value_size),
            c.returned);
  // Both strings are read even when -1 is expected, so the splitter must terminate both buffers in
  // that case too.
  EXPECT_EQ(std::string(name.data()), c.expected_name);
  EXPECT_EQ(std::string(value.data()), c.expected_value);
}

INSTANTIATE_TEST_SUITE_P(Cases, NameValueSplitting, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// zvGetNameValue is given no sizes, so its callers must supply at least 128 and 8192 bytes. The 73
// name bytes that do not fit are dropped and do not spill into the value.
TEST(NameValueSplittingLimits, DefaultSizesKeep127And8191Bytes) {
  std::string long_name(200, 'n');
  std::string long_value(9000, 'v');
  std::string line = long_name + " " + long_value;
  std::vector<char> name(128);
  std::vector<char> value(8192);
  EXPECT_EQ(zvGetNameValue(line.c_str(), name.data(), value.data()), 2);
  EXPECT_EQ(std::string(name.data()), long_name.substr(0, 127));
  EXPECT_EQ(std::string(value.data()), long_value.substr(0, 8191));
}

// The result tells which parts the line has, not what was stored: it is 2 although each buffer has
// room for its terminator alone.
TEST(NameValueSplittingLimits, SizeOneBuffersStayEmpty) {
  char name = 'X';
  char value = 'X';
  EXPECT_EQ(zvGetNameValueN("-x 1", &name, 1, &value, 1), 2);
  EXPECT_EQ(name, '\0');
  EXPECT_EQ(value, '\0');
}

// --- Escaped writing ---------------------------------------------------------------

struct WriteCase {
  const char* name;
  std::string text;
  std::string written;
  MbCodePage page = MbCodePage::SingleByte;
};

// Under Shift-JIS, 0x95 0x95 is one character, so the 0x5C after it is a real backslash and is
// doubled, while 0x95 0x5C is written unchanged. Blanks and tabs get no escape.
const WriteCase kWriteCases[] = {
    {"PlainTextAsIs", "plain text", "plain text"},
    {"Empty", "", ""},
    {"LineFeed", "a\nb", "a\\nb"},
    {"Hash", "#1", "\\#1"},
    {"Quotes", "it's \"x\"", "it\\'s \\\"x\\\""},
    {"Backslashes", "c:\\dir\\", "c:\\\\dir\\\\"},
    {"BlanksAndTabsAsIs", " a\t b ", " a\t b "},
    {"ShiftJisTrailBackslashAsIs", "\x95\x5C", "\x95\x5C", MbCodePage::ShiftJis},
    {"ShiftJisBackslashAfterAPairEscaped", "\x95\x95\x5C", "\x95\x95\\\\", MbCodePage::ShiftJis},
    {"SingleByteBackslashAfterHighByteEscaped", "\x95\x5C", "\x95\\\\"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class EscapedWriting : public testing::TestWithParam<WriteCase> {};

TEST_P(EscapedWriting, WritesEscapesAndCountsBytes) {
  const WriteCase& c = GetParam();
  CodePageScope page(c.page);
  OutputBuffer output;
  ASSERT_NE(output.get(), nullptr);
  // The count is of bytes written, escapes included: "#1" returns 3.
  EXPECT_EQ(zvFPutEscapedString(c.text.c_str(), output.get()), static_cast<int>(c.written.size()));
  EXPECT_EQ(output.text(), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapedWriting, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// -1 marks a missing argument, in contrast to an empty text, which returns 0.
TEST(EscapedWritingLimits, NoTextOrNoStreamWritesNothing) {
  OutputBuffer output;
  ASSERT_NE(output.get(), nullptr);
  EXPECT_EQ(zvFPutEscapedString(nullptr, output.get()), -1);
  EXPECT_EQ(output.text(), "");
  EXPECT_EQ(zvFPutEscapedString("x", nullptr), -1);
}

// --- Writing, reading back and splitting -----------------------------------------

struct RoundTripCase {
  const char* name;
  std::string value;
  MbCodePage page = MbCodePage::SingleByte;
};

// Values here must survive the splitter, which merges runs of blanks and drops trailing ones while
// the writer leaves blanks unescaped. The blank at the end of the third value survives because a
// backslash stands before it.
const RoundTripCase kRoundTripCases[] = {
    {"ApostropheAndHash", "it's #1"},
    {"TrailingBackslash", "c:\\dir\\"},
    {"BlankAfterBackslash", "a\\ b\\ "},
    {"LineFeeds", "one\ntwo\n"},
    {"Quotation", "say \"hi\" 'there'"},
    {"EscapeLookalikes", "\\n\\#"},
    {"ShiftJisTrailBackslashLast", "\x95\x5C", MbCodePage::ShiftJis},
    {"ShiftJisTrailBackslashBeforeHash", "\x95\x5C#\x95\x5C'", MbCodePage::ShiftJis},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class SetupLineRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// The next line must come back on its own: no value's ending continues it.
TEST_P(SetupLineRoundTrip, ValueComesBackUnchanged) {
  const RoundTripCase& c = GetParam();
  CodePageScope page(c.page);
  // The empty file serves for both directions: the lines are written to it, then it is rewound and
  // read.
  InputFile file("");
  ASSERT_NE(file.get(), nullptr);
  std::fputs("-title ", file.get());
  // The check asks for more than 0 bytes, so an empty value cannot be a case of this table.
  ASSERT_GT(zvFPutEscapedString(c.value.c_str(), file.get()), 0);
  std::fputs("\n-next 2\n", file.get());
  std::rewind(file.get());

  // The title line with its escapes must stay within 511 bytes, or the reader would split it over
  // two calls.
  char line[512];
  char name[128];
  char value[8192];
  ASSERT_GT(zvFGetNLine(line, sizeof line, file.get()), 0);
  EXPECT_EQ(zvGetNameValue(line, name, value), 2);
  EXPECT_STREQ(name, "-title");
  EXPECT_EQ(std::string(value), c.value);
  // "-next 2" is 7 bytes. Had the backslash that ends "c:\dir\" been written singly, it would have
  // joined this line to the title.
  ASSERT_EQ(zvFGetNLine(line, sizeof line, file.get()), 7);
  EXPECT_STREQ(line, "-next 2");
  EXPECT_EQ(zvFGetNLine(line, sizeof line, file.get()), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupLineRoundTrip, testing::ValuesIn(kRoundTripCases),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(SetupLineRoundTripText, TitleLineHoldsEscapesBeforeApostropheAndHash) {
  OutputBuffer output;
  ASSERT_NE(output.get(), nullptr);
  std::fputs("-title ", output.get());
  // Seven bytes of text and two added backslashes make 9; the "-title " put there by fputs is not
  // counted.
  EXPECT_EQ(zvFPutEscapedString("it's #1", output.get()), 9);
  EXPECT_EQ(output.text(), "-title it\\'s \\#1");
}

}  // namespace
