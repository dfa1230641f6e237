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
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CARVER_HAVE_AVX2_PATH 1
#endif

namespace carver {

class FileBytes;

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, int64_t size)
        : m_buf(data), m_lo(0), m_hi(size), m_origin(0), m_len(size) {}

    int64_t size() const { return m_len; }

    // Tells the file behind a whole-file view that the scan is done with the
    // bytes [from, to), so a mapped file's pages there can be let go; they
    // read the same if touched again. Does nothing for other views.
    void release(int64_t from, int64_t to) const;

    // How many of the bytes are still there: for a whole-file view of a
    // mapped file, the file's size now (it may have been cut short since it
    // was mapped, and the bytes past its end read as zeros); size() otherwise.
    int64_t validSize() const;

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

    // One pass for two pair searches that share the key byte a: calls
    // visitB(q) where at(q + offB) == b and visitC(q) where at(q + offC) == c,
    // in increasing q (visitB first when both hold).
    template <class VisitB, class VisitC>
    void forEachKeyPair(uint8_t a, int64_t offB, uint8_t b, int64_t offC, uint8_t c, int64_t from, int64_t to,
                        VisitB&& visitB, VisitC&& visitC) const
    {
        if (from < 0)
            from = 0;
        if (to > m_len)
            to = m_len;
        int64_t q = from;
        auto one = [&](int64_t i) {
            if (at(i) != a)
                return;
            if (at(i + offB) == b)
                visitB(i);
            if (at(i + offC) == c)
                visitC(i);
        };
#if defined(__SSE2__)
        if (isWholeBuffer() && offB <= 0 && offC <= 0) {
            const int64_t first = -(offB < offC ? offB : offC);
            for (; q < to && q < first; ++q)
                one(q);
#if defined(CARVER_HAVE_AVX2_PATH)
            if (cpuHasAvx2())
                q = keyPairsAvx2(q, to, a, offB, b, offC, c, one);
#endif
            const __m128i va = _mm_set1_epi8(static_cast<char>(a));
            const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
            const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
            for (; q + 16 <= to; q += 16) {
                const __m128i x = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_buf + q)), va);
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_buf + q + offB));
                const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_buf + q + offC));
                const __m128i hits = _mm_and_si128(x, _mm_or_si128(_mm_cmpeq_epi8(y, vb), _mm_cmpeq_epi8(z, vc)));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
                while (mask) {
                    one(q + __builtin_ctz(mask));
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; q < to; ++q)
            one(q);
    }

private:
#if defined(CARVER_HAVE_AVX2_PATH)
    static bool cpuHasAvx2()
    {
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
    }

    // Positions i .. i+31 where at(i) == a and (at(i + offB) == b or at(i + offC) == c).
    __attribute__((target("avx2"))) __m256i pairHits32(int64_t i, int64_t offB, int64_t offC, __m256i va,
                                                       __m256i vb, __m256i vc) const
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_buf + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_buf + i + offB));
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m_buf + i + offC));
        return _mm256_and_si256(_mm256_cmpeq_epi8(x, va),
                                _mm256_or_si256(_mm256_cmpeq_epi8(y, vb), _mm256_cmpeq_epi8(z, vc)));
    }

    // 64 positions per round; most rounds on real data hold no pair at all.
    // Returns the first position left for the caller.
    template <class One>
    __attribute__((target("avx2"))) int64_t keyPairsAvx2(int64_t q, int64_t to, uint8_t a, int64_t offB,
                                                           uint8_t b, int64_t offC, uint8_t c, One& one) const
    {
        const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
        const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
        const __m256i vc = _mm256_set1_epi8(static_cast<char>(c));
        for (; q + 64 <= to; q += 64) {
            const __m256i h0 = pairHits32(q, offB, offC, va, vb, vc);
            const __m256i h1 = pairHits32(q + 32, offB, offC, va, vb, vc);
            if (_mm256_testz_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h0, h1)))
                continue;
            uint64_t mask = uint64_t(uint32_t(_mm256_movemask_epi8(h0)))
                | (uint64_t(uint32_t(_mm256_movemask_epi8(h1))) << 32);
            while (mask) {
                one(q + __builtin_ctzll(mask));
                mask &= mask - 1;
            }
        }
        return q;
    }
#endif

    bool isWholeBuffer() const { return m_origin == 0 && m_lo == 0 && m_hi == m_len; }

    template <class Visit>
    void visitIfPair(int64_t q, uint8_t a, int64_t off, uint8_t b, Visit& visit) const
    {
        if (at(q) == a && at(q + off) == b)
            visit(q);
    }

    friend class FileBytes;

    const uint8_t* m_buf = nullptr;
    const FileBytes* m_file = nullptr;   // set on a file's whole view only
    int64_t m_lo = 0;       // valid buffer positions are [m_lo, m_hi)
    int64_t m_hi = 0;
    int64_t m_origin = 0;   // buffer position of index 0
    int64_t m_len = 0;
};

// A file's bytes, mapped read-only, so that the memory a scan holds does not
// grow with the file: the scans release what lies behind them. A file that
// cannot be mapped is read into memory instead. A missing file, a path that
// is not a regular file (checked on the opened descriptor, so a FIFO never
// blocks), or one that cannot be read gives no bytes. A file that shrinks
// while it is mapped reads as zeros past its new end (mappedfile.cpp).
class FileBytes {
public:
    // mayMap false reads the file into memory as for a file that cannot be mapped.
    static FileBytes load(const std::string& path, bool mayMap = true);
    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&&) = delete;
    FileBytes(const FileBytes&) = delete;
    ~FileBytes();

    ByteView view() const;
    int64_t size() const { return m_size; }
    // The file's last write, in Unix seconds (0 when it has no bytes).
    int64_t modified() const { return m_modified; }
    // Lets the mapped pages of [from, to) go; see ByteView::release.
    void release(int64_t from, int64_t to) const;
    // The bytes of the file that are there now; see ByteView::validSize.
    int64_t validSize() const;

private:
    std::unique_ptr<uint8_t[]> m_data;   // the bytes read, when not mapped
    const uint8_t* m_map = nullptr;
    int m_fd = -1;   // kept open while mapped, to learn the file's size now
    int64_t m_size = 0;
    int64_t m_modified = 0;
};

inline void ByteView::release(int64_t from, int64_t to) const
{
    if (m_file && isWholeBuffer())
        m_file->release(from, to);
}

inline int64_t ByteView::validSize() const
{
    return m_file && isWholeBuffer() ? m_file->validSize() : m_len;
}

// Lets a file's bytes go behind a scan that moves forward through it, a
// block at a time; a scan reads at most kBehind bytes before the offset it
// has reached. Bytes touched again later (a window, a search from the start)
// simply read the file again.
class Sweep {
public:
    static constexpr int64_t kBlock = int64_t(4) << 20;
    static constexpr int64_t kBehind = 4096;

    explicit Sweep(const ByteView& b) : m_b(b) {}
    ~Sweep() { m_b.release(m_kept, m_b.size()); }
    Sweep(const Sweep&) = delete;
    Sweep& operator=(const Sweep&) = delete;

    void reached(int64_t p)
    {
        if (p - m_kept < kBlock)
            return;
        m_b.release(m_kept, p - kBehind);
        m_kept = p - kBehind;
    }

private:
    const ByteView& m_b;
    int64_t m_kept = 0;   // the bytes from here on may still be held
};

}  // namespace carver
