// The lead and trail bytes of the process's multibyte code page.
#pragma once

enum class MbCodePage { SingleByte, ShiftJis, Gbk, Uhc, Big5 };

// The code page of a character-set name; SingleByte for UTF-8 and every
// set without lead bytes.
MbCodePage mbCodePageForCodeset(const char* codeset);
// Overrides the choice made from the locale; tests select tables with it.
void selectMbCodePage(MbCodePage page);
