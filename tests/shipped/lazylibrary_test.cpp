// The lazy library: a table filled from the files in order, the first
// failure kept in the words its user gives it, errno untouched, and one
// load whatever the number of threads that first need it.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugins/common/lazylibrary.h"

namespace {

// The loader fills this object as a row of pointers, so the members must stand in the order of the
// symbol names passed with it: cos is slot 0, strlen slot 1.
struct Table {
  double (*cos)(double);
  std::size_t (*strlen)(const char*);
};

// Atomic because the callbacks that raise them can run on whichever of the eight threads does the
// load. The tests that read them set both back to zero before each load.
std::atomic<int> explained{0};
std::atomic<int> readied{0};

// A null pointer for %s is undefined in snprintf, and a failure leaves out what does not apply: a
// missing symbol has no reason and prints as "libc.so.6 zv_no_such_symbol -".
const char* orNone(const char* text) { return text != nullptr ? text : "-"; }

// "file symbol" or "file - reason", for the cases to compare.
void explainPlainly(const zvplug::LoadFailure& failure, char* text, std::size_t size) {
  ++explained;
  std::snprintf(text, size, "%s %s %s", orNone(failure.file), orNone(failure.symbol),
                orNone(failure.reason));
}

void countReady() { ++readied; }

struct Case {
  const char* name;
  std::vector<const char*> files;
  std::vector<const char*> symbols;
  // What the failure starts with; "" when the library loads.
  std::string failure;
};

// In the last case libm does exist and does have cos, but it is the ninth file after eight of
// libc, so the failure names it for its place in the list.
const Case kCases[] = {
    {"one file", {"libm.so.6"}, {"cos"}, ""},
    {"a symbol of each file", {"libm.so.6", "libc.so.6"}, {"cos", "strlen"}, ""},
    {"a missing file", {"libzvnosuch.so.9"}, {"cos"}, "libzvnosuch.so.9 - libzvnosuch.so.9"},
    {"a missing second file",
     {"libm.so.6", "libzvnosuch.so.9"},
     {"cos"},
     "libzvnosuch.so.9 - libzvnosuch.so.9"},
    {"a missing symbol", {"libm.so.6", "libc.so.6"}, {"cos", "zv_no_such_symbol"},
     "libc.so.6 zv_no_such_symbol -"},
    {"a symbol only a later file has", {"libc.so.6"}, {"cos"}, "libc.so.6 cos -"},
    {"more files than it opens",
     {"libc.so.6", "libc.so.6", "libc.so.6", "libc.so.6", "libc.so.6", "libc.so.6", "libc.so.6",
      "libc.so.6", "libm.so.6"},
     {"cos"},
     "libm.so.6 - more files"},
};

TEST(LazyLibraryTest, FillsTheTableOrKeepsTheFirstFailure) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Copied because the cases are const and each list needs the null that ends it.
    std::vector<const char*> files = c.files;
    files.push_back(nullptr);
    std::vector<const char*> symbols = c.symbols;
    symbols.push_back(nullptr);
    // Two slots match the longest symbol list above; a case with a third symbol needs a larger
    // table.
    void* table[2] = {};
    zvplug::LazyLibrary library{files.data(), symbols.data(), table, explainPlainly, countReady};
    explained = 0;
    readied = 0;
    EXPECT_STREQ(zvplug::loadFailure(library), "");
    // A failed file lookup normally changes errno, so a value set beforehand shows whether the
    // load puts it back.
    errno = EDOM;
    const bool loaded = zvplug::loadLibrary(library);
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(loaded, c.failure.empty());
    // Only the start is compared, since the rest of a missing file's reason is the dynamic
    // loader's own wording.
    EXPECT_EQ(std::string(zvplug::loadFailure(library)).substr(0, c.failure.size()), c.failure);
    // A failed load must leave no slot filled: in "a missing symbol" cos is found in libm, yet
    // table[0] has to stay null.
    for (std::size_t i = 0; i < c.symbols.size(); ++i) EXPECT_EQ(table[i] != nullptr, loaded);
    // Asked again, it answers as before without trying again.
    EXPECT_EQ(zvplug::loadLibrary(library), loaded);
    EXPECT_EQ(explained, loaded ? 0 : 1);
    EXPECT_EQ(readied, loaded ? 1 : 0);
  }
}

TEST(LazyLibraryTest, TheTableCallsTheLibrary) {
  constexpr const char* kFiles[] = {"libm.so.6", "libc.so.6", nullptr};
  constexpr const char* kSymbols[] = {"cos", "strlen", nullptr};
  // Checked while compiling, which is why the symbol list is constexpr.
  static_assert(zvplug::tableFits<Table>(kSymbols));
  Table table{};
  zvplug::LazyLibrary library{kFiles, kSymbols, &table, explainPlainly};
  ASSERT_TRUE(zvplug::loadLibrary(library));
  EXPECT_EQ(table.cos(0.0), 1.0);
  EXPECT_EQ(table.strlen("seven c"), 7u);
}

TEST(LazyLibraryTest, ThreadsThatNeedItFirstLoadItOnce) {
  for (const char* file : {"libm.so.6", "libzvnosuch.so.9"}) {
    SCOPED_TRACE(file);
    const char* files[] = {file, nullptr};
    constexpr const char* kSymbols[] = {"cos", nullptr};
    void* table[1] = {};
    zvplug::LazyLibrary library{files, kSymbols, table, explainPlainly, countReady};
    explained = 0;
    readied = 0;
    std::atomic<int> complete{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&] {
        // What a thread sees loaded is already the whole table.
        if (zvplug::loadLibrary(library) && table[0] != nullptr) ++complete;
      });
    }
    for (auto& thread : threads) thread.join();
    const bool loads = std::strcmp(file, "libm.so.6") == 0;
    EXPECT_EQ(complete, loads ? 8 : 0);
    // The sum covers both outcomes: one ready call for libm, or one explanation for the missing
    // file, however the eight threads interleave.
    EXPECT_EQ(readied + explained, 1);
  }
}

}  // namespace
