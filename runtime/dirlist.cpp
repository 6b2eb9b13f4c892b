// Directory listing: every entry, "." and ".." included, in the platform's
// order.
#include "runtime/dirlist.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "runtime/memory.h"
#include "runtime/platform.h"
#include "runtime/text.h"

static_assert(sizeof(zvDirEntry) == 1026);
static_assert(offsetof(zvDirEntry, d_name) == 0);
static_assert(offsetof(zvDirEntry, d_namlen) == 1024);

namespace {

constexpr int kDirNameSize = 256;
// The search pattern "name", a separator and '*' had to fit in the name's
// 256 bytes; longer names are refused rather than cut into another name.
constexpr std::size_t kMaxDirNameLength = kDirNameSize - 3;

}  // namespace

struct zvDir {
  char name[kDirNameSize];
  bool name_too_long;
  PlatformDir* handle;   // nullptr until the first read
  const char* match;     // the platform's name of the current entry
  bool finished;         // the search ended or could not start
  zvDirEntry entry;
};

zvDir* zvOpenDir(const char* name) {
  if (name == nullptr) return nullptr;
  zvDir* listing = new (xzvMalloc(static_cast<int>(sizeof(zvDir)))) zvDir{};
  zvStrCopy(listing->name, kDirNameSize, name);
  listing->name_too_long = std::strlen(name) > kMaxDirNameLength;
  return listing;
}

namespace {

bool startSearch(zvDir* listing) {
  if (!listing->name_too_long) listing->handle = platformOpenDir(listing->name);
  return listing->handle != nullptr;
}

}  // namespace

zvDirEntry* zvReadDir(zvDir* listing) {
  if (listing == nullptr || listing->finished) return nullptr;
  if (listing->handle == nullptr && !startSearch(listing)) {
    listing->finished = true;
    return nullptr;
  }
  listing->match = platformReadDir(listing->handle);
  if (listing->match == nullptr) {
    listing->finished = true;
    return nullptr;
  }
  zvStrCopy(listing->entry.d_name, sizeof listing->entry.d_name, listing->match);
  listing->entry.d_namlen = static_cast<unsigned short>(std::strlen(listing->entry.d_name));
  return &listing->entry;
}

int zvCloseDir(zvDir* listing) {
  if (listing == nullptr) return -1;
  platformCloseDir(listing->handle);
  listing->~zvDir();
  xzvFree(listing);
  return 0;
}
