#pragma once
// Text rules shared by the export writers.

#include "serial.h"

#include <string>

namespace exporttext {

// Text fit for an XML 1.0 document, a vCard or a spreadsheet cell: every
// malformed UTF-8 sequence, and every character XML 1.0 forbids (controls
// other than TAB, LF and CR; U+FFFE; U+FFFF), becomes U+FFFD.
std::string cleanText(const char* text);
std::string cleanText(const std::string& text);

// The same cleaning straight into UTF-16 for a spreadsheet cell, cut to at
// most maxUnits units at a character boundary. out has room for
// min(bytes, maxUnits) units (a UTF-8 byte never gives more than one);
// returns the number written.
size_t cleanToUtf16(const char* text, size_t bytes, size_t maxUnits, char16_t* out);

// The text of a stored value as the flat and spreadsheet writers print it:
// bool "1"/"0", integers in decimal, float and double with six decimals.
std::string boolText(bool value);
std::string signedText(long long value);
std::string unsignedText(unsigned long long value);
std::string doubleText(double value);

}  // namespace exporttext

// One stored property of the text, vCard and spreadsheet writers: its name,
// its type code and its value as text (a string value as given).
struct SerialValue {
    std::string name;
    SerialValueType type;
    std::string text;
};
