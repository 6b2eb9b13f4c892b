// The entry of every test program. The plugin host starts the running
// program again to examine plugins in a process of their own, so a test
// program, like wavry and plugvet, answers as the scanner when asked.
// Test programs without the plugin host have no scanner: the functions
// are weak, and absent there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plugin/plugin.h"

extern "C" int zvIsPluginScannerCall(int argc, char** argv) __attribute__((weak));
extern "C" int zvRunPluginScanner(int argc, char** argv) __attribute__((weak));

int main(int argc, char** argv) {
  if (zvIsPluginScannerCall != nullptr && zvIsPluginScannerCall(argc, argv))
    return zvRunPluginScanner(argc, argv);
  // What the host learns of plugins stays out of the user's cache.
  const std::string cache = (std::filesystem::temp_directory_path() / "zv_test_cache").string();
  setenv("XDG_CACHE_HOME", cache.c_str(), 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
