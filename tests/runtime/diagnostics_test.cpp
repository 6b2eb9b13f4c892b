/*
 * Checks how traces, messages and warnings reach the recorded error stream, then how the
 * allocation helpers treat odd sizes and null. The fixture records a captured stream before each
 * test and afterwards sets the streams back to null and the level to -1, since both settings
 * outlive a single test. The printing tests compare the whole captured text, so an extra byte
 * fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "tests/support/capturedstream.h"

namespace {

class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override { zvSetStdStreams(nullptr, nullptr, err_.file()); }
  void TearDown() override {
    zvSetStdStreams(nullptr, nullptr, nullptr);
    zvSetDebugLevel(-1);
  }
  CapturedStream err_;
};

TEST_F(DiagnosticsTest, TracesPrintUpToTheDebugLevelOnly) {
  zvDebug(1, "quiet", "at default level\n");
  EXPECT_EQ(err_.text(), "");

  zvSetDebugLevel(20);
  zvDebug(20, "zvGetHomeDir", "home = %s\n", "/h");
  zvDebug(21, "zvGetHomeDir", "one level too high\n");
  EXPECT_EQ(err_.text(), "zvGetHomeDir: home = /h\n");
}

TEST_F(DiagnosticsTest, TraceWithoutNameHasNoPrefix) {
  zvSetDebugLevel(10);
  zvDebug(10, nullptr, "a\n");
  zvDebug(10, "", "b\n");
  EXPECT_EQ(err_.text(), "a\nb\n");
}

TEST_F(DiagnosticsTest, DisabledTraceEvaluatesNothing) {
  // The counter shows whether the arguments run: at level 50 the trace of level 100 leaves it at
  // 0, and the trace of level 50 raises it to 1. A caller must not rely on side effects in a
  // trace's arguments.
  int evaluations = 0;
  zvSetDebugLevel(50);
  zvDebug(100, "loop", "%d\n", ++evaluations);
  EXPECT_EQ(evaluations, 0);
  zvDebug(50, "loop", "%d\n", ++evaluations);
  EXPECT_EQ(evaluations, 1);
}

TEST_F(DiagnosticsTest, LongTextIsCutAt1023Bytes) {
  const std::string long_text(2000, 'x');
  zvSetDebugLevel(10);
  zvDebug(10, "label", "%s", long_text.c_str());
  // The limit of 1023 bytes covers the prefix too: "label: " takes 7 bytes, so 1016 of the 2000
  // x's remain.
  EXPECT_EQ(err_.text(), "label: " + std::string(1023 - 7, 'x'));

  CapturedStream message_err;
  zvSetStdStreams(nullptr, nullptr, message_err.file());
  zvMessage("%s", long_text.c_str());
  EXPECT_EQ(message_err.text(), std::string(1023, 'x'));
}

TEST_F(DiagnosticsTest, MessagesAndWarningsGoToTheRecordedErrorStream) {
  zvMessage("Input Parameter File: %s\n", "p");
  zvWarning("This file is not supported: %s\n", "f");
  EXPECT_EQ(err_.text(), "Input Parameter File: p\nThis file is not supported: f\n");
}

TEST_F(DiagnosticsTest, PrintersAreSilentWithoutARecordedErrorStream) {
  zvSetStdStreams(nullptr, nullptr, nullptr);
  zvSetDebugLevel(100);
  zvDebug(1, "x", "trace\n");
  zvMessage("message\n");
  zvWarning("warning\n");
  EXPECT_EQ(err_.text(), "");
}

TEST(StdStreams, FallBackToTheRuntimeStreamsUntilRecorded) {
  zvSetStdStreams(nullptr, nullptr, nullptr);
  // With nothing recorded the getters still give the C streams, whereas the printers tested above
  // write nothing.
  EXPECT_EQ(zvGetStdout(), stdout);
  EXPECT_EQ(zvGetStderr(), stderr);
  CapturedStream out, err;
  zvSetStdStreams(stdin, out.file(), err.file());
  EXPECT_EQ(zvGetStdout(), out.file());
  EXPECT_EQ(zvGetStderr(), err.file());
  zvSetStdStreams(nullptr, nullptr, nullptr);
}

TEST(Memory, NonPositiveSizesGiveAUsableByte) {
  for (int size : {0, -5}) {
    auto* block = static_cast<char*>(xzvMalloc(size));
    ASSERT_NE(block, nullptr);
    block[0] = 'x';
    xzvFree(block);
  }
}

TEST(Memory, ReallocKeepsContentsAndAllocatesWithoutBlock) {
  auto* block = static_cast<char*>(xzvRealloc(nullptr, 4));
  ASSERT_NE(block, nullptr);
  // Four bytes hold "abc" and its terminator, so the block is still a string after it grows to
  // 4096 bytes.
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(xzvRealloc(block, 4096));
  EXPECT_STREQ(block, "abc");
  xzvFree(block);
  xzvFree(nullptr);
}

TEST(Memory, StrCloneCopiesWithTerminator) {
  EXPECT_EQ(xzvStrClone(nullptr), nullptr);
  char* empty = xzvStrClone("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  char* copy = xzvStrClone("wavry");
  EXPECT_STREQ(copy, "wavry");
  xzvFree(empty);
  xzvFree(copy);
}

}  // namespace
