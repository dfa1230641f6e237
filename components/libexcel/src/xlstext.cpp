#include "xlstext.h"

#include <iconv.h>

#include <vector>

namespace {

// One converter per direction and thread, opened on first use: opening one
// costs more than converting a cell's text.
class Converter {
public:
    Converter(const char* from, const char* to) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // Converts the whole input; false on any error.
    bool convert(char* in, size_t inBytes, char* out, size_t& outBytes)
    {
        if (!ok())
            return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        size_t result = iconv(m_cd, &in, &inBytes, &out, &outBytes);
        return result != static_cast<size_t>(-1) && inBytes == 0;
    }

private:
    iconv_t m_cd;
};

}  // namespace

int code_convert(const char* from, const char* to, char* in, unsigned long& inLeft, char* out,
                 unsigned long& outLeft)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -1;
    size_t inBytes = inLeft;
    size_t outBytes = outLeft;
    size_t result = iconv(cd, &in, &inBytes, &out, &outBytes);
    inLeft = inBytes;
    outLeft = outBytes;
    iconv_close(cd);
    return result == static_cast<size_t>(-1) ? -1 : static_cast<int>(result);
}

bool utf8ToUtf16(const char* utf8, size_t bytes, std::u16string& out)
{
    out.clear();
    // Most cell text is ASCII: copy it without opening a converter.
    size_t i = 0;
    while (i < bytes && static_cast<unsigned char>(utf8[i]) < 0x80)
        ++i;
    if (i == bytes) {
        out.assign(utf8, utf8 + bytes);
        return true;
    }
    // A UTF-8 byte never yields more than one UTF-16 unit.
    thread_local Converter converter("UTF-8", "UTF-16LE");
    thread_local std::vector<char> buffer;
    buffer.resize(2 * bytes);
    size_t outLeft = buffer.size();
    if (!converter.convert(const_cast<char*>(utf8), bytes, buffer.data(), outLeft))
        return false;
    size_t units = (buffer.size() - outLeft) / 2;
    out.resize(units);
    for (size_t u = 0; u < units; ++u)
        out[u] = static_cast<char16_t>(static_cast<unsigned char>(buffer[2 * u])
                                       | static_cast<unsigned char>(buffer[2 * u + 1]) << 8);
    return true;
}

bool utf8ToUtf16(const std::string& utf8, std::u16string& out)
{
    return utf8ToUtf16(utf8.data(), utf8.size(), out);
}

bool utf16ToUtf8(const char16_t* text, size_t units, std::string& out)
{
    out.clear();
    size_t i = 0;
    while (i < units && text[i] < 0x80)
        ++i;
    if (i == units) {
        out.assign(text, text + units);
        return true;
    }
    std::vector<char> input(2 * units);
    for (size_t u = 0; u < units; ++u) {
        input[2 * u] = static_cast<char>(text[u] & 0xFF);
        input[2 * u + 1] = static_cast<char>(text[u] >> 8);
    }
    // One UTF-16 unit gives at most three UTF-8 bytes (a pair gives four).
    thread_local Converter converter("UTF-16LE", "UTF-8");
    std::vector<char> buffer(3 * units);
    size_t outLeft = buffer.size();
    if (!converter.convert(input.data(), input.size(), buffer.data(), outLeft))
        return false;
    out.assign(buffer.data(), buffer.size() - outLeft);
    return true;
}
