// Owning holders for blocks from the x allocators, for the plugin host's
// internal paths.
#pragma once

#include <memory>

#include "runtime/memory.h"

struct XzvFree {
  void operator()(void* block) const { xzvFree(block); }
};

// A text from an x-function; released with xzvFree.
using OwnedText = std::unique_ptr<char, XzvFree>;
