/*
 * Passes every conversion through a QString; the UTF-8 to local 8-bit one chains two of the
 * others.
 */
#include "stringconverter.h"

#include <QString>
#include <vector>

// fromUcs4 reads the wchar_t data through a uint pointer, which needs equal sizes.
static_assert(sizeof(wchar_t) == 4, "wide strings are UTF-32 here");

std::string CStringConverter::Unicode2Utf8(std::wstring text)
{
    const QByteArray bytes =
        QString::fromUcs4(reinterpret_cast<const uint*>(text.data()), int(text.size())).toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string CStringConverter::Unicode2Ansi(std::wstring text)
{
    const QByteArray bytes =
        QString::fromUcs4(reinterpret_cast<const uint*>(text.data()), int(text.size())).toLocal8Bit();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::wstring CStringConverter::Utf82Unicode(std::string text)
{
    const QString decoded = QString::fromUtf8(text.data(), int(text.size()));
    // Each decoded character took at least one byte of UTF-8, so the byte count is room enough;
    // toWCharArray writes no terminator, hence the length n.
    std::vector<wchar_t> buffer(text.size() + 1);
    const int n = decoded.toWCharArray(buffer.data());
    return std::wstring(buffer.data(), size_t(n));
}

std::string CStringConverter::Utf82Ansi(std::string text)
{
    return Unicode2Ansi(Utf82Unicode(std::move(text)));
}
