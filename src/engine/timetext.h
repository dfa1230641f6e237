#pragma once
// Durations as "hh:mm:ss[.mmm]" and byte counts as "1.50KB".

#include <string>

std::string Ms2String(long long ms, bool withMs);
long long String2Ms(const char* text);
std::wstring AdjustFileSize(long long size);
