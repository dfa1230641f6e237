/*
 * Turns millisecond counts into clock text and back, and byte counts into short size texts.
 * Ms2String and String2Ms are inverses for positive times written with milliseconds. Both size
 * functions pick the unit by comparing the integer size and leave the scaling and formatting to
 * one shared helper.
 */
#include "timetext.h"

#include "izelutil.h"

#include <QString>
#include <cstring>

namespace {

// One rule for both size texts: steps of 1024, the unit after two decimals.
QString sizeText(double size, bool aboveGiga, bool aboveMega, bool aboveKilo)
{
    if (aboveGiga)
        return QString::asprintf("%.2fGB", size * (1.0 / 1024) * (1.0 / 1024) * (1.0 / 1024));
    if (aboveMega)
        return QString::asprintf("%.2fMB", size * (1.0 / 1024) * (1.0 / 1024));
    if (aboveKilo)
        return QString::asprintf("%.2fKB", size * (1.0 / 1024));
    return QString::asprintf("%.2fB", size);
}

// The part of the rest before the first c, when c stands at p with
// 0 < p < length - 1 (length of the whole text); the rest then follows it.
bool splitAt(std::string& rest, char c, size_t length, std::string& head)
{
    const size_t p = rest.find(c);
    // On failure rest and head stay untouched, so the caller can try the next separator on the
    // same text.
    if (p == std::string::npos || p == 0 || p + 1 >= length)
        return false;
    head = rest.substr(0, p);
    rest = rest.substr(p + 1);
    return true;
}

long long readNumber(const std::string& part)
{
    // Empty or non-numeric text yields 0, so a missing part adds nothing to the sum.
    return QString::fromUtf8(part.data(), int(part.size())).toLongLong(nullptr, 10);
}

}  // namespace

std::string Ms2String(long long ms, bool withMs)
{
    if (ms <= 0)
        return withMs ? "00:00:00.000" : "00:00:00";
    // 3723004 ms gives s = 3723, h = 1, m = 2 and c = 3, hence 01:02:03, or 01:02:03.004 with
    // milliseconds.
    const long long s = ms / 1000;
    const long long h = s / 3600;
    const long long m = (s - 3600 * h) / 60;
    const long long c = s - 3600 * h - 60 * m;
    // From 100 hours on, h / 10 has two or more digits itself, so the hours field widens instead
    // of wrapping.
    QString text = QString::asprintf("%lld%lld:%lld%lld:%lld%lld", h / 10, h % 10, m / 10, m % 10,
                                     c / 10, c % 10);
    if (withMs) {
        const long long q = ms % 1000;
        text += QString::asprintf(".%lld%lld%lld", q / 100, (q % 100) / 10, q % 10);
    }
    return text.toStdString();
}

long long String2Ms(const char* text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    std::string rest(text);
    std::string head, middle, seconds, fraction;
    splitAt(rest, ':', length, head);
    splitAt(rest, ':', length, middle);
    if (!splitAt(rest, '.', length, seconds))
        seconds = rest;
    else
        fraction = rest;

    long long result = 0;
    if (!seconds.empty())
        result += readNumber(seconds) * 1000;
    // With a single colon the head is minutes: 02:03 gives 2 * 60000 + 3000 = 123000. With two it
    // is hours.
    if (middle.empty())
        result += readNumber(head) * 60000;
    else
        result += readNumber(head) * 3600000 + readNumber(middle) * 60000;
    if (!fraction.empty())
        result += readNumber(fraction);
    return result;
}

std::wstring AdjustFileSize(long long size)
{
    const QString text = sizeText(double(size), size < 0 || size > 1073741824LL, size > 1048576LL,
                                  size > 1024LL);
    const QVector<uint> units = text.toUcs4();
    return std::wstring(units.begin(), units.end());
}

QString QIZelUtil::size2String(unsigned long long size)
{
    // The limits are strict: 1536 gives 1.50KB, but exactly 1024 stays in bytes as 1024.00B.
    return sizeText(double(size), size > 1073741824ULL, size > 1048576ULL, size > 1024ULL);
}
