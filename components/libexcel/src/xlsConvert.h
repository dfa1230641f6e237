#pragma once
// Conversions around the spreadsheet wrapper: .xls to .xls, CSV and HTML,
// and reading numbers out of CSV fields.

#include <sstream>
#include <string>

// True when one value of type T reads from the whole string (leading white
// space allowed, nothing after the value).
template <typename T>
bool is_of_type(const std::string& text)
{
    std::istringstream stream(text);
    T value;
    return (stream >> value) && stream.eof();
}

// Reads one value of type T into out; trailing characters are allowed.
template <typename T>
bool fromString(const std::string& text, T& out)
{
    std::istringstream stream(text);
    return static_cast<bool>(stream >> out);
}

// A number as text with the default six significant digits and a decimal comma.
std::string decimalComma(double value);
