#pragma once
// Conversions between UTF-8, wide (UTF-32: wchar_t is 32 bits here) and the
// local 8-bit encoding, all through QString. Lengths come from the string
// objects, so embedded zeros are converted like any other character;
// malformed UTF-8 becomes U+FFFD.

#include <string>

class CStringConverter {
public:
    static std::string Unicode2Utf8(std::wstring text);
    static std::string Unicode2Ansi(std::wstring text);
    static std::wstring Utf82Unicode(std::string text);
    static std::string Utf82Ansi(std::string text);

    CStringConverter() = delete;
};
