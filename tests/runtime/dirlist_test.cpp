/*
 * Checks the directory listing calls from open through read to close. Opening gives a listing for
 * any name but null, and a directory that cannot be listed shows only as a first read that returns
 * null. The tests build small temporary trees and compare the names found, sorted, because the
 * order in which a file system returns entries is not fixed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/dirlist.h"
#include "tests/support/fsfixtures.h"

namespace {

namespace fs = std::filesystem;

// Every name a listing of dir gives, in the order given, checking each
// entry's length field; the listing must stay ended afterwards.
std::vector<std::string> listAll(const std::string& dir) {
  std::vector<std::string> names;
  zvDir* listing = zvOpenDir(dir.c_str());
  EXPECT_NE(listing, nullptr);
  while (zvDirEntry* entry = zvReadDir(listing)) {
    EXPECT_EQ(entry->d_namlen, std::strlen(entry->d_name));
    names.push_back(entry->d_name);
  }
  // Reading past the end is repeated to show that the end is lasting and does not restart the
  // listing.
  EXPECT_EQ(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvCloseDir(listing), 0);
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(DirList, EveryEntryIsListedDotAndDotDotIncluded) {
  fsfixtures::TempDir tmp;
  fsfixtures::writeFile(tmp / "a.so", "");
  fsfixtures::writeFile(tmp / "b.txt", "");
  fs::create_directory(tmp.path() / "sub");
  const Names expected = {".", "..", "a.so", "b.txt", "sub"};
  EXPECT_EQ(listAll(tmp.str()), expected);
  EXPECT_EQ(listAll(tmp.str() + "/"), expected);
}

TEST(DirList, NameIsRecordedWhenTheListingOpens) {
  fsfixtures::TempDir tmp;
  fs::create_directory(tmp.path() / "sub");
  fsfixtures::writeFile(tmp / "sub/only", "");
  std::string name = tmp / "sub";
  zvDir* listing = zvOpenDir(name.c_str());
  // Overwrites the name in place with the same length, so a listing that had kept the caller's
  // pointer would now look for a directory of x's.
  name.assign(name.size(), 'x');
  Names names;
  while (zvDirEntry* entry = zvReadDir(listing)) names.push_back(entry->d_name);
  EXPECT_EQ(zvCloseDir(listing), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Names{".", "..", "only"}));
}

TEST(DirList, WhatCannotBeListedShowsAtTheFirstRead) {
  fsfixtures::TempDir tmp;
  fsfixtures::writeFile(tmp / "file", "");
  for (const std::string& name : {tmp / "missing", tmp / "file", std::string()}) {
    SCOPED_TRACE(name);
    zvDir* listing = zvOpenDir(name.c_str());
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(zvReadDir(listing), nullptr);
    EXPECT_EQ(zvReadDir(listing), nullptr);
    EXPECT_EQ(zvCloseDir(listing), 0);
  }
}

TEST(DirList, NoListingForNull) {
  EXPECT_EQ(zvOpenDir(nullptr), nullptr);
  EXPECT_EQ(zvReadDir(nullptr), nullptr);
  EXPECT_EQ(zvCloseDir(nullptr), -1);
}

TEST(DirList, ClosingBeforeTheFirstReadOrMidwayIsClean) {
  fsfixtures::TempDir tmp;
  EXPECT_EQ(zvCloseDir(zvOpenDir(tmp.str().c_str())), 0);
  zvDir* listing = zvOpenDir(tmp.str().c_str());
  EXPECT_NE(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvCloseDir(listing), 0);
}

// The name, a separator and '*' had to fit in 256 bytes: 253 bytes is the
// longest name that can be listed.
TEST(DirList, NamesLongerThan253BytesListNothing) {
  fsfixtures::TempDir tmp;
  // The path up to the new name, separator included. With a prefix of 20, for example, 233 and 234
  // d's give paths of 253 and 254 bytes; with the separator, '*' and terminator, the first fills
  // the 256 bytes exactly.
  const std::size_t prefix = tmp.str().size() + 1;
  ASSERT_LT(prefix, 200u);
  const std::string longest = tmp / std::string(253 - prefix, 'd');
  const std::string too_long = tmp / std::string(254 - prefix, 'd');
  fs::create_directory(longest);
  // This directory really exists, so its empty listing below can only come from the length of its
  // name.
  fs::create_directory(too_long);
  ASSERT_EQ(longest.size(), 253u);
  ASSERT_EQ(too_long.size(), 254u);

  EXPECT_EQ(listAll(longest), (Names{".", ".."}));
  zvDir* listing = zvOpenDir(too_long.c_str());
  EXPECT_EQ(zvReadDir(listing), nullptr);
  EXPECT_EQ(zvCloseDir(listing), 0);
}

}  // namespace
