#pragma once
// Bounded byte access for the carver. Every byte the scans read goes through
// ByteView::at: a position outside the view (or outside the file it looks
// into) reads as 0, so no scan can read outside its buffer whatever the bytes
// say. Sizes and offsets are 64-bit.

#include <cstdint>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace carver {

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, int64_t size)
        : m_buf(data), m_lo(0), m_hi(size), m_origin(0), m_len(size) {}

    int64_t size() const { return m_len; }

    uint8_t at(int64_t i) const
    {
        if (i < 0 || i >= m_len)
            return 0;
        const int64_t j = m_origin + i;
        if (j < m_lo || j >= m_hi)
            return 0;
        return m_buf[j];
    }

    // The n bytes from start; bytes outside this view read as 0 in the window too.
    ByteView window(int64_t start, int64_t n) const
    {
        ByteView w;
        w.m_buf = m_buf;
        w.m_lo = m_lo > m_origin ? m_lo : m_origin;
        w.m_hi = m_hi < m_origin + m_len ? m_hi : m_origin + m_len;
        w.m_origin = m_origin + start;
        w.m_len = n > 0 ? n : 0;
        return w;
    }

    // Calls visit(q), in increasing order, for every q in [from, to) where
    // at(q) == a and at(q + off) == b, with a != 0. It is a skipping search:
    // the scans use it to reach the few offsets worth testing in full.
    template <class Visit>
    void forEachPair(uint8_t a, int64_t off, uint8_t b, int64_t from, int64_t to, Visit&& visit) const
    {
        if (from < 0)
            from = 0;
        if (to > m_len)
            to = m_len;
        int64_t q = from;
#if defined(__SSE2__)
        if (isWholeBuffer()) {
            // Blocks of 16 where both q .. q+15 and q+off .. q+off+15 lie inside.
            int64_t first = off < 0 ? -off : 0;
            for (; q < to && q < first; ++q)
                visitIfPair(q, a, off, b, visit);
            const __m128i va = _mm_set1_epi8(static_cast<char>(a));
            const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
            const int64_t reach = off > 0 ? off : 0;
            for (; q + 16 <= to && q + 16 + reach <= m_len; q += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_buf + q));
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_buf + q + off));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(y, vb))));
                while (mask) {
                    visit(q + __builtin_ctz(mask));
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; q < to; ++q)
            visitIfPair(q, a, off, b, visit);
    }

private:
    bool isWholeBuffer() const { return m_origin == 0 && m_lo == 0 && m_hi == m_len; }

    template <class Visit>
    void visitIfPair(int64_t q, uint8_t a, int64_t off, uint8_t b, Visit& visit) const
    {
        if (at(q) == a && at(q + off) == b)
            visit(q);
    }

    const uint8_t* m_buf = nullptr;
    int64_t m_lo = 0;       // valid buffer positions are [m_lo, m_hi)
    int64_t m_hi = 0;
    int64_t m_origin = 0;   // buffer position of index 0
    int64_t m_len = 0;
};

// A whole file read into memory. A missing file, a path that is not a regular
// file, or one that cannot be read gives no bytes.
class FileBytes {
public:
    static FileBytes load(const std::string& path);
    ByteView view() const { return ByteView(m_data.get(), m_size); }
    int64_t size() const { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_data;
    int64_t m_size = 0;
};

}  // namespace carver
