#pragma once
#include <string>

// Countries and territories: mobile country code ("---" when none), two-letter
// key, calling code, Chinese name, English name. Rows in key order; a key with
// several mobile country codes has one row per code.
constexpr int kCountryRows = 255;
constexpr int kCountryColumns = 5;
extern const std::string g_CountryCode[kCountryRows][kCountryColumns];

// Checks CCountryCode against every row and writes the disagreeing rows to
// "country.txt", "mcc.txt" and "area.txt" in the current working folder.
void test_country_code();
