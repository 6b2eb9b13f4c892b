/* A plugin's options made easy: the plugin's option table made into the
   options object its get_options returns, with the table's defaults taken
   into the variables. Header-only, for C11 and C++; nothing to link.

     typedef struct Tone {
       double amplitude;
       zvOption table[1];
       zvOptions options;
     } Tone;

     init_instance:  tone->table[0] = (zvOption){"-amp", NULL, "peak, times full scale",
                                                 "value", ZV_TYPE_DOUBLE,
                                                 &tone->amplitude, "1.0"};
                     zvPluginOptionsInit(&tone->options, tone->table, 1);
     get_options:    return &tone->options;
     set_options:    check what the host filled in, then return ZV_TRUE;
     free_instance:  zvPluginOptionsRelease(&tone->options); free(tone);

   The plugin owns the object, the table and the variables; the host only
   reads the object. Between get_options and set_options the host fills the
   variables from the command line through each entry's value pointer, with
   the rules of <zv/option.h>: a value the variable cannot hold is refused
   with a warning and the variable keeps what it had, the default unless
   the line named it. Every program passes an option that a plugin on its
   search path declares with a value over together with that value, so
   "-amp 0.25" reaches the plugin whole, wherever it stands on the line.

   The variable of a ZV_TYPE_STRING or ZV_TYPE_PATH entry holds a text from
   malloc, or NULL, from zvPluginOptionsInit on. The host may replace it,
   freeing the old text; zvPluginOptionsRelease frees the last one. */
#ifndef ZV_PLUGINOPTIONS_H
#define ZV_PLUGINOPTIONS_H

#include <ctype.h>
#include <errno.h>
#include <float.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "zv/option.h"
#include "zv/plugin.h"

/* The longest name a ZV_TYPE_PATH variable takes, as the host's system
   allows (PATH_MAX - 1 on Linux). */
#define ZV_PLUGIN_OPTIONS_PATH_MAX 4095

ZV_BEGIN_DECLS

/* --- Numbers, as the host reads them --- */

/* Texts are handled as the bytes from begin up to end. */

static inline void zvPluginOptionsTrim_(const char** begin, const char** end) {
  while (*begin < *end && isspace((unsigned char)**begin)) ++*begin;
  while (*end > *begin && isspace((unsigned char)(*end)[-1])) --*end;
}

static inline const char* zvPluginOptionsDigits_(const char* at, const char* end) {
  while (at < end && *at >= '0' && *at <= '9') ++at;
  return at;
}

/* A decimal number and nothing else: sign, digits, point, digits,
   exponent (for an integer: sign and digits). No hex, no infinity, no
   NaN, which strtod would take. */
static inline int zvPluginOptionsIsDecimal_(const char* at, const char* end, int integer) {
  if (at < end && (*at == '+' || *at == '-')) ++at;
  const char* integer_end = zvPluginOptionsDigits_(at, end);
  int digits = integer_end > at;
  at = integer_end;
  if (integer) return digits && at == end;
  if (at < end && *at == '.') {
    const char* fraction_end = zvPluginOptionsDigits_(at + 1, end);
    digits = digits || fraction_end > at + 1;
    at = fraction_end;
  }
  if (!digits) return 0;
  if (at < end && (*at == 'e' || *at == 'E')) {
    ++at;
    if (at < end && (*at == '+' || *at == '-')) ++at;
    const char* exponent_end = zvPluginOptionsDigits_(at, end);
    if (exponent_end == at) return 0;
    at = exponent_end;
  }
  return at == end;
}

/* The text, blanks aside, as a whole decimal integer from min to max. */
static inline int zvPluginOptionsInteger_(const char* begin, const char* end, long long min,
                                          long long max, long long* value) {
  zvPluginOptionsTrim_(&begin, &end);
  if (!zvPluginOptionsIsDecimal_(begin, end, 1)) return ZV_FALSE;
  char* stop = NULL;
  errno = 0;
  const long long parsed = strtoll(begin, &stop, 10);
  if (errno == ERANGE || stop != end || parsed < min || parsed > max) return ZV_FALSE;
  *value = parsed;
  return ZV_TRUE;
}

/* The text, blanks aside, as a whole, finite decimal number; one too
   small for a double is the nearest one. */
static inline int zvPluginOptionsReal_(const char* begin, const char* end, double* value) {
  zvPluginOptionsTrim_(&begin, &end);
  if (!zvPluginOptionsIsDecimal_(begin, end, 0)) return ZV_FALSE;
  char* stop = NULL;
  errno = 0;
  const double parsed = strtod(begin, &stop);
  if (stop != end || (errno == ERANGE && (parsed > DBL_MAX || parsed < -DBL_MAX)))
    return ZV_FALSE;
  *value = parsed;
  return ZV_TRUE;
}

/* --- One entry --- */

/* The chosen piece of a value list: after a leading '@', else after the
   first "|@", else the first piece; it ends at the next '|'. */
static inline void zvPluginOptionsChoice_(const char* text, const char** begin, const char** end) {
  const char* piece = text;
  if (text[0] == '@') {
    piece = text + 1;
  } else {
    const char* marked = strstr(text, "|@");
    if (marked != NULL) piece = marked + 2;
  }
  const char* bar = strchr(piece, '|');
  *begin = piece;
  *end = bar != NULL ? bar : piece + strlen(piece);
}

/* A text variable's new value, a copy from malloc; NULL when it fails. */
static inline char* zvPluginOptionsCopy_(const char* begin, const char* end) {
  const size_t length = (size_t)(end - begin);
  char* copy = (char*)malloc(length + 1);
  if (copy == NULL) return NULL;
  memcpy(copy, begin, length);
  copy[length] = '\0';
  return copy;
}

static inline int zvPluginOptionsTakeText_(const zvOption* entry, const char* begin,
                                           const char* end) {
  char** variable = (char**)entry->value;
  char* copy = NULL;
  if (begin != NULL) {
    if ((entry->type & 0xFF) == ZV_TYPE_PATH && end - begin > ZV_PLUGIN_OPTIONS_PATH_MAX)
      return ZV_FALSE;
    copy = zvPluginOptionsCopy_(begin, end);
    if (copy == NULL) return ZV_FALSE;
  }
  free(*variable);
  *variable = copy;
  return ZV_TRUE;
}

static inline int zvPluginOptionsTakeCharArray_(const zvOption* entry, const char* begin,
                                                const char* end) {
  char* variable = (char*)entry->value;
  const size_t length = begin != NULL ? (size_t)(end - begin) : 0;
  if (length >= ZV_OPTION_VALUE_SIZE) return ZV_FALSE;
  if (length > 0) memcpy(variable, begin, length);
  variable[length] = '\0';
  return ZV_TRUE;
}

static inline int zvPluginOptionsTakeInteger_(const zvOption* entry, const char* begin,
                                              const char* end) {
  long long value = 0;
  switch (entry->type & 0xFF) {
    case ZV_TYPE_INT:
      if (!zvPluginOptionsInteger_(begin, end, INT_MIN, INT_MAX, &value)) return ZV_FALSE;
      *(int*)entry->value = (int)value;
      return ZV_TRUE;
    case ZV_TYPE_SHORT:
      if (!zvPluginOptionsInteger_(begin, end, INT16_MIN, INT16_MAX, &value)) return ZV_FALSE;
      *(int16_t*)entry->value = (int16_t)value;
      return ZV_TRUE;
    default: /* ZV_TYPE_LONG and ZV_TYPE_LONG_ALT: 32 bits on every platform */
      if (!zvPluginOptionsInteger_(begin, end, INT32_MIN, INT32_MAX, &value)) return ZV_FALSE;
      *(int32_t*)entry->value = (int32_t)value;
      return ZV_TRUE;
  }
}

static inline int zvPluginOptionsTakeReal_(const zvOption* entry, const char* begin,
                                           const char* end) {
  double value = 0.0;
  if (!zvPluginOptionsReal_(begin, end, &value)) return ZV_FALSE;
  if ((entry->type & 0xFF) == ZV_TYPE_DOUBLE) {
    *(double*)entry->value = value;
  } else {
    if (value > FLT_MAX || value < -FLT_MAX) return ZV_FALSE;
    *(float*)entry->value = (float)value;
  }
  return ZV_TRUE;
}

/* A switch is on for "1", "ON", "On" and any text beginning with 'T'. */
static inline int zvPluginOptionsIsOn_(const char* begin, const char* end) {
  const size_t length = (size_t)(end - begin);
  return (length > 0 && begin[0] == 'T') || (length == 1 && begin[0] == '1') ||
         (length == 2 && (memcmp(begin, "ON", 2) == 0 || memcmp(begin, "On", 2) == 0));
}

/* Takes text into entry's variable as the host takes a default: the
   chosen piece of a value list, a ZV_TYPE_PATH text whole. ZV_TRUE when
   it was taken, or when there is no variable to take it; ZV_FALSE when
   the variable cannot hold it (see <zv/option.h>) or for an unknown type
   code, and the variable keeps its value. A NULL or empty text empties a
   text variable and leaves any other alone. */
static inline int zvPluginOptionTake(const zvOption* entry, const char* text) {
  if (entry == NULL || entry->value == NULL) return ZV_TRUE;
  if (text != NULL && text[0] == '\0') text = NULL;
  const int code = entry->type & 0xFF;
  const char* begin = text;
  const char* end = text != NULL ? text + strlen(text) : NULL;
  if (text != NULL && code != ZV_TYPE_PATH) zvPluginOptionsChoice_(text, &begin, &end);
  switch (code) {
    case ZV_TYPE_STRING:
    case ZV_TYPE_PATH:
      return zvPluginOptionsTakeText_(entry, begin, end);
    case ZV_TYPE_CHAR_ARRAY:
      return zvPluginOptionsTakeCharArray_(entry, begin, end);
    case ZV_TYPE_NONE:
      return ZV_TRUE;
    default:
      break;
  }
  if (code > ZV_TYPE_PATH) return ZV_FALSE;
  if (text == NULL) return ZV_TRUE;
  switch (code) {
    case ZV_TYPE_BOOLEAN:
      *(int*)entry->value = zvPluginOptionsIsOn_(begin, end);
      return ZV_TRUE;
    case ZV_TYPE_CHAR:
      *(char*)entry->value = begin < end ? begin[0] : '\0';
      return ZV_TRUE;
    case ZV_TYPE_FLOAT:
    case ZV_TYPE_DOUBLE:
      return zvPluginOptionsTakeReal_(entry, begin, end);
    default:
      return zvPluginOptionsTakeInteger_(entry, begin, end);
  }
}

/* --- The object --- */

/* Makes options the object of num_option entries of table and takes each
   entry's default_value into its variable; a text variable without a
   default starts as NULL (or empty, for ZV_TYPE_CHAR_ARRAY). ZV_FALSE
   when a default was refused: that variable keeps its value. Call it once
   per object, before the host sees it. */
static inline int zvPluginOptionsInit(zvOptions* options, zvOption* table, int num_option) {
  memset(options, 0, sizeof *options);
  options->help_number = 1;
  options->num_option = (table != NULL && num_option > 0) ? num_option : 0;
  options->table = table;
  options->arg_index = 1;
  int all_taken = ZV_TRUE;
  for (int i = 0; i < options->num_option; ++i) {
    const int code = table[i].type & 0xFF;
    /* The text variables are the helper's from here on. */
    if ((code == ZV_TYPE_STRING || code == ZV_TYPE_PATH) && table[i].value != NULL)
      *(char**)table[i].value = NULL;
    if (!zvPluginOptionTake(&table[i], table[i].default_value)) all_taken = ZV_FALSE;
  }
  return all_taken;
}

/* Frees the texts of the object's ZV_TYPE_STRING and ZV_TYPE_PATH
   variables and leaves them NULL; the object can be released after. */
static inline void zvPluginOptionsRelease(zvOptions* options) {
  for (int i = 0; options != NULL && i < options->num_option; ++i) {
    const zvOption* entry = &options->table[i];
    const int code = entry->type & 0xFF;
    if ((code != ZV_TYPE_STRING && code != ZV_TYPE_PATH) || entry->value == NULL) continue;
    free(*(char**)entry->value);
    *(char**)entry->value = NULL;
  }
}

ZV_END_DECLS

#endif
