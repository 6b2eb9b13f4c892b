// Pieces of an entry's label; piece 0 is its setup-file key and the value
// name in the usage.
#include "options/options.h"
#include "runtime/diagnostics.h"
#include "runtime/memory.h"
#include "runtime/text.h"

namespace {

// The start of piece n of label, or nullptr when it has fewer pieces.
const char* labelPiece(const char* label, int n) {
  const char* piece = label;
  for (int skipped = 0; skipped < n; ++skipped) {
    const char* bar = zvStrChr(piece, '|');
    if (bar == nullptr) return (n == 1 && piece == label) ? label : nullptr;
    piece = bar + 1;
  }
  return piece;
}

}  // namespace

char* xzvGetOptionLabel(const zvOption* entry, int n) {
  if (entry == nullptr || n < 0 || entry->label == nullptr || entry->label[0] == '\0')
    return nullptr;
  const char* piece = labelPiece(entry->label, n);
  if (piece == nullptr) return nullptr;
  char text[ZV_OPTION_VALUE_SIZE];
  zvStrCopy(text, sizeof text, piece);
  if (char* bar = zvStrChr(text, '|')) *bar = '\0';
  zvDebug(50, "xzvGetOptionLabel", "label = %s\n", text);
  return xzvStrClone(text);
}
