#pragma once
// BIFF8 record identifiers and little-endian byte helpers shared by the
// writer and the reader.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace biff {

enum RecordId : uint16_t {
    BOF = 0x0809,
    BOF_BIFF5 = 0x0009,   // the low byte alone marks older BIFF versions
    BOUNDSHEET = 0x0085,
    CODEPAGE = 0x0042,
    COLINFO = 0x007D,
    CONTINUE = 0x003C,
    DATEMODE = 0x0022,
    DIMENSIONS = 0x0200,
    EOF_ = 0x000A,
    EXTSST = 0x00FF,
    FILEPASS = 0x002F,
    FONT = 0x0031,
    FORMULA = 0x0006,
    BLANK = 0x0201,
    BOOLERR = 0x0205,
    LABEL = 0x0204,
    LABELSST = 0x00FD,
    MERGEDCELLS = 0x00E5,
    MULBLANK = 0x00BE,
    MULRK = 0x00BD,
    NUMBER = 0x0203,
    RK = 0x027E,
    ROW = 0x0208,
    RSTRING = 0x00D6,
    SST = 0x00FC,
    STRING = 0x0207,
    STYLE = 0x0293,
    WINDOW1 = 0x003D,
    WINDOW2 = 0x023E,
    XF = 0x00E0,
};

// The longest record body BIFF8 allows.
const size_t kMaxRecordData = 8224;

inline uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
           | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline double getDouble(const uint8_t* p)
{
    uint64_t bits = get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// An append-only byte buffer for records. It grows by doubling and hands
// out room to write into, so that appending a field costs no more than
// storing it; the room is not cleared first.
class Writer {
public:
    // A copy of the bytes written so far.
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(m_data.get(), m_data.get() + m_size); }
    const uint8_t* data() const { return m_data.get(); }
    size_t size() const { return m_size; }
    void reserve(size_t n)
    {
        if (n > m_capacity) {
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[n]);
            if (m_size)
                std::memcpy(bigger.get(), m_data.get(), m_size);
            m_data = std::move(bigger);
            m_capacity = n;
        }
    }

    // Room for n more bytes and where it starts.
    uint8_t* grow(size_t n)
    {
        if (m_size + n > m_capacity)
            reserve(std::max(m_capacity * 2, m_size + n + 4096));
        uint8_t* p = m_data.get() + m_size;
        m_size += n;
        return p;
    }
    void u8(uint8_t v) { *grow(1) = v; }
    void u16(uint16_t v)
    {
        uint8_t* p = grow(2);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void u32(uint32_t v)
    {
        uint8_t* p = grow(4);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void append(const uint8_t* data, size_t n) { std::memcpy(grow(n), data, n); }
    void zeros(size_t n) { std::memset(grow(n), 0, n); }

    // Starts a record and returns its position for end().
    size_t begin(uint16_t id)
    {
        size_t at = m_size;
        u16(id);
        u16(0);
        return at;
    }
    void end(size_t at)
    {
        size_t length = m_size - at - 4;
        m_data[at + 2] = static_cast<uint8_t>(length);
        m_data[at + 3] = static_cast<uint8_t>(length >> 8);
    }
    void patch32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }

private:
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace biff
