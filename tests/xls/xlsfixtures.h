#pragma once
// The reader's fixtures, written once per test program by make_fixtures.py
// (xlwt, ssconvert and damaged copies) into a temporary folder.

#include <string>

namespace xlstest {

// The path of a fixture by file name.
std::string fixture(const std::string& name);

}  // namespace xlstest
