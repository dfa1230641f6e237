// Property lists both ways. The first byte picks the mode:
// - even (as "<" and "bplist" are): the input is a file's bytes; parsing
//   never crashes, and whatever parses writes out in both formats and reads
//   back as the same value;
// - odd: the rest builds a value (every type, any date or number, nested),
//   so writing is reached at depth; whatever writes reads back the same.
// A value that cannot be stored must be refused by write(), never changed.
#include "plistvalue.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using plist::Format;
using plist::Value;

// Equal values; a real that is not a number equals itself.
bool same(const Value& a, const Value& b)
{
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    switch (a.type()) {
    case Value::Type::Real:
        return a.real() == b.real() || (std::isnan(a.real()) && std::isnan(b.real()));
    case Value::Type::Dictionary:
        for (size_t i = 0; i < a.size(); ++i)
            if (a.items()[i].first != b.items()[i].first || !same(a.items()[i].second, b.items()[i].second))
                return false;
        return true;
    case Value::Type::Array:
        for (size_t i = 0; i < a.size(); ++i)
            if (!same(a.elements()[i], b.elements()[i]))
                return false;
        return true;
    default:
        return a == b;
    }
}

const char* name(Format f)
{
    return f == Format::Xml ? "XML" : "binary";
}

void checkRoundTrip(const Value& value)
{
    for (Format format : {Format::Xml, Format::Binary}) {
        std::string written;
        if (!plist::write(value, format, &written))
            continue;  // refused: nothing was changed
        Value again;
        std::string error;
        if (!plist::parse(written, &again, &error)) {
            std::fprintf(stderr, "written %s does not read back: %s\n", name(format), error.c_str());
            std::abort();
        }
        if (!same(value, again)) {
            std::fprintf(stderr, "written %s reads back as another value:\n%s\n", name(format), written.c_str());
            std::abort();
        }
    }
}

// Text as a file would hold it: well-formed UTF-8, any code point.
std::string text(FuzzedDataProvider& in)
{
    std::string s;
    for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n) {
        uint32_t cp = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 0x7f)
                                       : in.ConsumeIntegralInRange<uint32_t>(0, 0x10ffff);
        if (cp >= 0xd800 && cp <= 0xdfff)
            cp = 0xfffd;
        if (cp < 0x80) {
            s += char(cp);
        } else if (cp < 0x800) {
            s += char(0xc0 | cp >> 6);
            s += char(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            s += char(0xe0 | cp >> 12);
            s += char(0x80 | (cp >> 6 & 0x3f));
            s += char(0x80 | (cp & 0x3f));
        } else {
            s += char(0xf0 | cp >> 18);
            s += char(0x80 | (cp >> 12 & 0x3f));
            s += char(0x80 | (cp >> 6 & 0x3f));
            s += char(0x80 | (cp & 0x3f));
        }
    }
    return s;
}

double number(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegral<int32_t>();
    case 1: return in.ConsumeIntegral<int32_t>() + in.ConsumeIntegralInRange(0, 999999) / 1e6;
    case 2: return in.ConsumeFloatingPoint<double>();
    default: {
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

Value build(FuzzedDataProvider& in, int depth)
{
    switch (in.ConsumeIntegralInRange(0, depth > 6 ? 5 : 7)) {
    case 0: return Value::string(text(in));
    case 1: return Value::integer(in.ConsumeIntegral<int64_t>());
    case 2: return Value::real(number(in));
    case 3: return Value::boolean(in.ConsumeBool());
    case 4: return Value::date(number(in));
    case 5: return Value::data(in.ConsumeRandomLengthString(64));
    case 6: {
        Value a = Value::array();
        for (int n = in.ConsumeIntegralInRange(0, 5); n > 0 && in.remaining_bytes() > 0; --n)
            a.append(build(in, depth + 1));
        return a;
    }
    default: {
        Value d = Value::dictionary();
        for (int n = in.ConsumeIntegralInRange(0, 5); n > 0 && in.remaining_bytes() > 0; --n)
            d.set(text(in), build(in, depth + 1));
        return d;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        checkRoundTrip(build(in, 0));
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Value value;
    if (plist::parse(bytes, &value))
        checkRoundTrip(value);
    return 0;
}
