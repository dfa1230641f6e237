/*
 * Turns a list of equally sized images into one GIF held in memory, then writes it to disk. The
 * pixels of all frames are first mapped to indices into one shared palette; header, palette and,
 * for several frames, a loop block follow, then each frame's delay, placement and compressed
 * indices. Compression packs LZW codes of growing width into bytes, which are cut into sub-blocks.
 * The target file is opened last, so rejected frames leave an existing file untouched.
 */
#include "gifwriter.h"

#include <QFile>
#include <QHash>
#include <unordered_map>

namespace pictures {

namespace {

// Packs codes into bytes from the lowest bit up. Fewer than 8 bits wait in m_acc between calls, so
// a code of up to 12 bits makes at most 19, which fits a 32-bit long.
class BitWriter {
public:
    void put(unsigned code, int bits)
    {
        m_acc |= static_cast<unsigned long>(code) << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_out.push_back(static_cast<unsigned char>(m_acc & 0xff));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // Pads the last byte with zero bits and moves the buffer out, so it belongs after the last
    // put.
    std::vector<unsigned char> finish()
    {
        if (m_count > 0)
            m_out.push_back(static_cast<unsigned char>(m_acc & 0xff));
        m_acc = 0;
        m_count = 0;
        return std::move(m_out);
    }
private:
    std::vector<unsigned char> m_out;
    unsigned long m_acc = 0;
    int m_count = 0;
};

// Low byte first, as GIF stores numbers: 300 becomes 0x2c 0x01.
void putWord(QByteArray& out, int v)
{
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>((v >> 8) & 0xff));
}

// GIF data sub-blocks: runs of at most 255 bytes, ended by an empty block.
void putBlocks(QByteArray& out, const std::vector<unsigned char>& data)
{
    // 600 bytes become blocks of 255, 255 and 90; empty data gives just the closing block.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.append(static_cast<char>(n));
        out.append(reinterpret_cast<const char*>(data.data() + at), static_cast<int>(n));
    }
    out.append('\0');
}

}  // namespace

// Extends prefix while the run is known; an unknown run emits the prefix's code and gets the next
// free one. Indices must be below 1 << minCodeSize, since clear and end take the two codes from
// there. With minCodeSize 2, the indices 1 1 1 become 4 1 6 5: clear, 1, the run 1 1 learned as 6,
// end.
std::vector<unsigned char> lzwEncode(const std::vector<unsigned char>& indices, int minCodeSize)
{
    const unsigned clear = 1u << minCodeSize;
    const unsigned end = clear + 1;
    BitWriter bits;
    std::unordered_map<unsigned, unsigned> table;  // (prefix << 8 | byte) -> code
    unsigned next = end + 1;
    int width = minCodeSize + 1;
    bits.put(clear, width);
    if (indices.empty()) {
        bits.put(end, width);
        return bits.finish();
    }
    unsigned prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const unsigned key = (prefix << 8) | indices[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        bits.put(prefix, width);
        if (next < 4096) {
            table.emplace(key, next);
            // The decoder widens its codes one entry later than the encoder adds them.
            if (next == (1u << width) && width < 12)
                ++width;
            ++next;
        } else {
            // Codes end at 12 bits, so a full table starts afresh. Clear goes out before the reset
            // because the decoder still reads at the old width.
            bits.put(clear, width);
            table.clear();
            next = end + 1;
            width = minCodeSize + 1;
        }
        prefix = indices[i];
    }
    bits.put(prefix, width);
    bits.put(end, width);
    return bits.finish();
}

bool writeGif(const QString& path, const std::vector<GifFrame>& frames)
{
    if (frames.empty() || frames[0].image.isNull())
        return false;
    const QSize size = frames[0].image.size();
    QHash<QRgb, int> palette;
    std::vector<QRgb> colours;
    std::vector<std::vector<unsigned char>> indexed;
    for (const GifFrame& frame : frames) {
        if (frame.image.size() != size)
            return false;
        const QImage img = frame.image.convertToFormat(QImage::Format_RGB32);
        std::vector<unsigned char> idx;
        idx.reserve(static_cast<size_t>(size.width()) * size.height());
        for (int y = 0; y < size.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const QRgb c = line[x] | 0xff000000u;
                auto it = palette.constFind(c);
                if (it == palette.constEnd()) {
                    // The palette is shared and an index is one byte, so the limit counts the
                    // distinct colours of all frames together.
                    if (colours.size() == 256)
                        return false;
                    it = palette.insert(c, static_cast<int>(colours.size()));
                    colours.push_back(c);
                }
                idx.push_back(static_cast<unsigned char>(it.value()));
            }
        }
        indexed.push_back(std::move(idx));
    }
    int depth = 1;  // palette entries = 2^depth, at least 2
    // Five colours give depth 3, so 8 entries; the unused ones are written as black.
    while ((1u << depth) < colours.size())
        ++depth;
    // GIF wants a code size of at least 2, even for two colours.
    const int minCodeSize = std::max(2, depth);

    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    // The top bit announces the global palette and the low three bits hold depth - 1; depth 3
    // gives 0xa2.
    out.append(static_cast<char>(0x80 | ((depth - 1) << 4) | (depth - 1)));
    out.append('\0');  // background colour index
    out.append('\0');  // no aspect ratio
    for (int i = 0; i < (1 << depth); ++i) {
        const QRgb c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (frames.size() > 1) {
        out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
        putWord(out, 0);  // loop for ever
        out.append('\0');
    }
    for (size_t f = 0; f < frames.size(); ++f) {
        out.append("\x21\xf9\x04", 3);
        out.append('\x04');  // dispose: restore to background; no transparency
        putWord(out, frames[f].delayMs / 10);
        out.append('\0');
        out.append('\0');
        out.append('\x2c');
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append('\0');  // no local palette, not interlaced
        out.append(static_cast<char>(minCodeSize));
        putBlocks(out, lzwEncode(indexed[f], minCodeSize));
    }
    out.append('\x3b');

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Flushing brings out errors of data still buffered, which write alone would not report.
    return file.write(out) == out.size() && file.flush();
}

}  // namespace pictures
