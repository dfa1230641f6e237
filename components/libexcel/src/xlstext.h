#pragma once
// Text conversions of the spreadsheet code: cells hold UTF-16 units (BIFF8's
// own form; glibc's iconv has no UCS-2-INTERNAL), callers speak UTF-8.
// Characters above U+FFFF travel as surrogate pairs.

#include <cstddef>
#include <string>

// One iconv call over the whole input (iconv_open(to, from)); the counters are
// updated in place. Returns -1 when the converter cannot be opened or the
// conversion stopped at an error, else iconv's count of irreversible changes.
int code_convert(const char* from, const char* to, char* in, unsigned long& inLeft, char* out,
                 unsigned long& outLeft);

// UTF-8 to UTF-16 and back; false (and an empty result) on text that does not
// convert.
bool utf8ToUtf16(const char* utf8, size_t bytes, std::u16string& out);
bool utf8ToUtf16(const std::string& utf8, std::u16string& out);
bool utf16ToUtf8(const char16_t* text, size_t units, std::string& out);
