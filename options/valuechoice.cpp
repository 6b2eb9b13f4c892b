// Value texts may list choices separated by '|' and mark the chosen one
// with a leading '@'; only the chosen piece ever reaches a variable.
#include "options/options.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

// Where the chosen piece begins: after a leading '@', after the first "|@",
// else at the beginning.
const char* chosenPiece(const char* text) {
  if (text[0] == '@') return text + 1;
  for (const char* bar = zvStrChr(text, '|'); bar != nullptr; bar = zvStrChr(bar + 1, '|')) {
    if (bar[1] == '@') return bar + 2;
  }
  return text;
}

}  // namespace

char* xzvCutOptionValue(const char* text) {
  if (text == nullptr) return nullptr;
  char piece[ZV_OPTION_VALUE_SIZE];
  zvStrCopy(piece, sizeof piece, chosenPiece(text));
  if (char* bar = zvStrChr(piece, '|')) *bar = '\0';
  return xzvStrClone(piece);
}
