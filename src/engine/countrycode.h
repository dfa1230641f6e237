#pragma once
#include <string>

// International calling codes: stripping them from phone numbers, and looking
// them up by country key (ISO 3166-1 alpha-2) or mobile country code (E.212).
// Codes are written "+" and one to four digits ("+7", "+86", "+1876").
class CCountryCode {
public:
    // Drops everything up to and including the first "+" and the longest known
    // calling code right after it, when something follows the code.
    static void EraseArea(std::string& number);
    // The calling code of the first two characters of key, or "".
    static std::string Country2Area(const char* key);
    // The calling code of the first three characters of mcc, or "".
    static std::string MCC2Area(const char* mcc);

    CCountryCode() = delete;
};
