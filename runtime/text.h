/* Bounded copy, append and formatting, ASCII case folding, multibyte-aware
   scanning and the small numeric helpers of the sound path. */
#ifndef ZV_RUNTIME_TEXT_H
#define ZV_RUNTIME_TEXT_H

#include <stdarg.h>

#include "runtime/compiler.h"

ZV_BEGIN_DECLS

/* Keeps at most size-1 bytes of source and always terminates. */
char* zvStrCopy(char* destination, int size, const char* source);
/* Appends what fits of source within size bytes and always terminates. */
char* zvStrCat(char* destination, int size, const char* source);
/* 0 when a and b are equal after folding A-Z to a-z. */
int zvStrCaseCmp(const char* a, const char* b);

/* 1 when a is a lead byte and b a trail byte of the multibyte code page. */
int zvIsMbPair(int a, int b);
/* First / last byte equal to c that is not the trail byte of a pair. */
char* zvStrChr(const char* text, int c);
char* zvStrRChr(const char* text, int c);

/* floor(x + 0.5) */
double zvRound(double x);
/* 20 log10(magnitude), within a rounding or two of the maths library's:
   -inf for 0, and NaN, infinity and negative magnitudes as the library
   gives them. */
double zvDecibels(double magnitude);
/* Bytes one sample of samp_bit occupies in a conversion buffer. */
int zvSampBitToByte(int samp_bit, int* is_float);

ZV_END_DECLS

#ifdef __cplusplus
// Formats into buffer, keeping at most size-1 bytes and always terminating
// (nothing happens for a NULL buffer or a size below 1). Returns buffer.
char* formatText(char* buffer, int size, const char* format, ...) ZV_PRINTF(3, 4);
// The same over an argument list; a NULL format gives the empty text.
char* formatTextV(char* buffer, int size, const char* format, va_list arguments)
    ZV_PRINTF(3, 0);

// The lead and trail bytes of the process's multibyte code page.
enum class MbCodePage { SingleByte, ShiftJis, Gbk, Uhc, Big5 };
// The code page of a character-set name; SingleByte for UTF-8 and every
// set without lead bytes.
MbCodePage mbCodePageForCodeset(const char* codeset);
// Overrides the choice made from the locale; tests select tables with it.
void selectMbCodePage(MbCodePage page);
#endif

#endif
