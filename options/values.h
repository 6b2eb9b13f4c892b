/* Option values: from a text into an entry's variable, from the variable
   back to text, the chosen piece of a value list and the pieces of a label. */
#ifndef ZV_OPTIONS_VALUES_H
#define ZV_OPTIONS_VALUES_H

#include "runtime/compiler.h"
#include "zv/option.h"

ZV_BEGIN_DECLS

/* The host's own type code, apart from those of <zv/option.h> so that a
   public one added later cannot meet it: a double given as a factor or in
   decibels ("-6dB", "+3 db"), and stored, shown and saved as the factor.
   For the programs' own tables; plugins' tables keep to the public codes. */
#define ZV_TYPE_GAIN 0x7F

/* Converts text, as the command line or a program's default gives it, into
   entry's variable. 1: a value-taking entry received a value; 0: a boolean
   entry; -1: no text, unknown type or no entry; -2: the text was refused
   (a number type's text is not wholly a finite decimal number in its
   range, a gain's neither that nor one in decibels, or a text is longer than its variable holds), and the variable
   keeps its value. init_flag is 1 only while defaults are applied. */
int convertOptionValue(const zvOption* entry, const char* text, int init_flag);
/* The variable's current value as the usage shows it, within size bytes.
   0 without a variable or for an unknown type code. */
int optionValueToString(const zvOption* entry, char* buffer, int size);
/* The chosen piece of a '|'-separated value list (marked with a leading
   '@', else the first), whole however long. NULL for NULL. */
char* xzvCutOptionValue(const char* text);
/* Piece n of entry's label, or NULL. */
char* xzvGetOptionLabel(const zvOption* entry, int n);

ZV_END_DECLS

#ifdef __cplusplus
#include <cstdio>
#include <string>

// convertOptionValue's result for a refused text.
inline constexpr int kValueRefused = -2;

// Where a value text comes from. A path given on the command line or as a
// program's default is taken whole, '|' and '@' included; every other text,
// and every setup-file value, may be a list of choices.
enum class ValueOrigin { Given, SetupFile };

// Why a text was refused.
enum class ValueRefusal { None, NotANumber, OutOfRange, TooLong };

// What became of a text: convertOptionValue's result and, for a refused
// text, why, with the text that was judged (the chosen piece or the path).
struct ValueConversion {
  int result;
  ValueRefusal refusal = ValueRefusal::None;
  std::string judged = std::string();
};

// convertOptionValue for a text from origin.
ValueConversion convertOptionText(const zvOption* entry, const char* text, int init_flag,
                                  ValueOrigin origin);
// The message for a refused text of entry, whose setting subject names:
// "Invalid number for option -g: abc", "Number out of range for option
// -buf: 99999999999", "Text too long for option -OF: 200 bytes, at most 191".
std::string describeRefusal(const ValueConversion& refused, const zvOption* entry,
                            const std::string& subject);

// Writes the variable's value as a setup line holds it: texts escaped (two
// blanks for none), switches as True or False, numbers as "%d" or "%f".
// Nothing for an entry without a variable or with an unknown type code.
void writeOptionValue(std::FILE* stream, const zvOption* entry);

// The type code: the low 8 bits of the entry's type.
inline int optionTypeCode(const zvOption* entry) { return entry->type & 0xFF; }

template <typename T>
T& optionVariable(const zvOption* entry) {
  return *static_cast<T*>(entry->value);
}
#endif

#endif
