/*
 * Runs the C program's parse and checks that a switch and a number reach the caller's variables.
 */
#include <gtest/gtest.h>


extern "C" int parseLikeACProgram(int argc, char** argv, int* quiet, int* buffer_length);

namespace {

TEST(OptionsFromC, MainArgumentsParseWithoutCasts) {
  char program[] = "wavry", quiet_flag[] = "-q", buf_flag[] = "-buf", value[] = "2048";
  char* argv[] = {program, quiet_flag, buf_flag, value, nullptr};
  // Neither variable can parse to -1 here, so an output left unwritten shows.
  int quiet = -1, buffer_length = -1;
  ASSERT_EQ(parseLikeACProgram(4, argv, &quiet, &buffer_length), 1);
  EXPECT_EQ(quiet, 1);
  EXPECT_EQ(buffer_length, 2048);
}

}  // namespace
