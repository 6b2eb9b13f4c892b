/*
 * Checks what happens when the process is ended through zvExit or zvError: which callbacks run, in
 * what order, with which data, and with what exit status. Cases that end the process do so inside
 * EXPECT_EXIT, where a child process runs the statement, so its registrations and stream settings
 * stay in that child. The parent then compares the child's status and its stderr text. The one
 * case that ends in an exception runs in the test process itself, so it has to take its handler
 * out again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/diagnostics.h"
#include "runtime/exit.h"

namespace {

// Writes its data, a text, to the process's stderr, which the death test
// captures.
void sayData(void* data) { std::fputs(static_cast<const char*>(data), stderr); }

TEST(ExitCallbacksDeathTest, RunLastRegisteredFirstWithTheirData) {
  EXPECT_EXIT(
      {
        zvAddExitCallback(sayData, const_cast<char*>("A"));
        zvAddExitCallback(sayData, const_cast<char*>("B"));
        zvAddExitCallback(sayData, const_cast<char*>("C"));
        zvExit(7);
      },
      ::testing::ExitedWithCode(7), "^CBA$");
}

TEST(ExitCallbacksDeathTest, SeventeenthRegistrationGrowsTheList) {
  // Registered from a to q, the letters come back from q to a, so one text shows both that no
  // entry was lost and that the order held when the list grew.
  static const char* const names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                      "j", "k", "l", "m", "n", "o", "p", "q"};
  EXPECT_EXIT(
      {
        for (const char* name : names) {
          // _Exit leaves without running callbacks, so a refused registration shows up as status
          // 99.
          if (zvAddExitCallback(sayData, const_cast<char*>(name)) != 1) std::_Exit(99);
        }
        zvExit(0);
      },
      ::testing::ExitedWithCode(0), "^qponmlkjihgfedcba$");
}

TEST(ExitCallbacksDeathTest, ZvExitWithoutCallbacksEndsWithItsStatus) {
  EXPECT_EXIT(zvExit(3), ::testing::ExitedWithCode(3), "^$");
  // The system hands a parent the low eight bits of the status, so -1 arrives as 255.
  EXPECT_EXIT(zvExit(-1), ::testing::ExitedWithCode(255), "^$");
}

TEST(ExitCallbacks, NoFunctionRegistersNothing) { EXPECT_EQ(zvAddExitCallback(nullptr, nullptr), 0); }

TEST(ExitCallbacksDeathTest, ErrorBeforeStreamsAreRecordedStillRunsCallbacks) {
  EXPECT_EXIT(
      {
        zvSetStdStreams(nullptr, nullptr, nullptr);
        zvAddExitCallback(sayData, const_cast<char*>("callback ran"));
        zvError(4, "never printed\n");
      },
      ::testing::ExitedWithCode(4), "^callback ran$");
}

TEST(ExitCallbacksDeathTest, ErrorPrintsItsMessageThenRunsCallbacks) {
  EXPECT_EXIT(
      {
        zvSetStdStreams(nullptr, nullptr, stderr);
        zvAddExitCallback(sayData, const_cast<char*>("[cb]"));
        zvError(1, "Not enough files.\n");
      },
      ::testing::ExitedWithCode(1), "^Not enough files.\n\\[cb\\]$");
}

TEST(ExitCallbacksDeathTest, AddingTracesAtLevel20) {
  // Ending with _Exit keeps the callback's own run out of the captured text. The traced index is
  // the count before the addition, which goes from 0 to 1.
  EXPECT_EXIT(
      {
        zvSetStdStreams(nullptr, nullptr, stderr);
        zvSetDebugLevel(20);
        zvAddExitCallback(sayData, const_cast<char*>(""));
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^zvAddExitCallback: index = 0, num_callback = 0\n"
      "zvAddExitCallback: done: index = 0, num_callback = 1\n$");
}

struct Ended {
  int status;
};

// Throwing carries the status out through zvError, so the code after that call is not reached.
[[noreturn]] void throwEnded(int status) { throw Ended{status}; }

int recorded_status = 0;
void recordStatus(int status) { recorded_status = status; }

TEST(ExitHandler, TakesTheEndBeforeAnyCallbackAndUnwindsToTheCaller) {
  EXPECT_EQ(zvSetExitHandler(throwEnded), nullptr);
  int status = 0;
  try {
    zvError(6, "ends here\n");
  } catch (const Ended& ended) {
    status = ended.status;
  }
  // Setting a handler returns the previous one, so this line both checks it and removes it.
  EXPECT_EQ(zvSetExitHandler(nullptr), throwEnded);
  EXPECT_EQ(status, 6);
}

TEST(ExitHandlerDeathTest, OneThatReturnsLetsTheProcessEndAsUsual) {
  EXPECT_EXIT(
      {
        zvSetExitHandler(recordStatus);
        zvAddExitCallback(sayData, const_cast<char*>("callback ran"));
        zvExit(5);
      },
      ::testing::ExitedWithCode(5), "^callback ran$");
}

}  // namespace
