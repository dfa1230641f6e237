/*
 * Computes SHA-1 digests and builds on them the names under which attachments are looked up in a
 * backup folder. calc_sha1 feeds the input in 64-byte blocks through loadBlock and innerHash,
 * which carry a five-word state from block to block, then pads the tail and writes the digest.
 * attachmentPath calls attachmentName, which tidies the path and passes it to hashedName for the
 * hex form. No state outlives a call.
 */
#include "sha1.h"

#include "backupnames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

uint32_t rol(uint32_t value, unsigned bits)
{
    // A count of 0 returns early because shifting a 32-bit value by 32 is undefined.
    bits &= 31;
    return bits ? (value << bits) | (value >> (32 - bits)) : value;
}

void clearWBuffert(uint32_t* words)
{
    std::memset(words, 0, 16 * sizeof(uint32_t));
}

// Adds one block to state. w must have room for 80 words with the first 16 loaded; the other 64
// are derived here and overwrite what the previous block left.
void innerHash(uint32_t* state, uint32_t* w)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 16; i < 80; ++i)
        w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t t = rol(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rol(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

namespace {

void loadBlock(const unsigned char* block, uint32_t* w)
{
    // Bytes are joined big-endian whatever the host order: 01 02 03 04 gives 0x01020304.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
               uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
}

}  // namespace

void calc_sha1(const unsigned char* data, int length, unsigned char* hash)
{
    uint32_t state[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    uint32_t w[80];
    // Bad input is hashed as an empty message, so hash is always filled with 20 bytes.
    if (length < 0 || (length > 0 && !data))
        length = 0;
    const int whole = length - length % 64;
    for (int at = 0; at < whole; at += 64) {
        loadBlock(data + at, w);
        innerHash(state, w);
    }

    // The tail, the 0x80 mark and the bit length, in one or two blocks.
    unsigned char tail[128] = {};
    const int rest = length - whole;
    if (rest > 0)
        std::memcpy(tail, data + whole, size_t(rest));
    tail[rest] = 0x80;
    // The mark and the 8-byte length need 9 bytes: a rest of 55 just fits one block, 56 takes two.
    const int blocks = rest < 56 ? 1 : 2;
    const uint32_t bits = uint32_t(length) * 8u;
    unsigned char* len = tail + blocks * 64 - 4;
    len[0] = bits >> 24;
    len[1] = bits >> 16;
    len[2] = bits >> 8;
    len[3] = bits;
    for (int b = 0; b < blocks; ++b) {
        clearWBuffert(w);
        loadBlock(tail + 64 * b, w);
        innerHash(state, w);
    }
    for (int i = 0; i < 20; ++i)
        hash[i] = static_cast<unsigned char>(state[i / 4] >> (24 - 8 * (i % 4)));
}

namespace backupnames {

std::string hashedName(const std::string& text)
{
    unsigned char digest[20] = {};
    calc_sha1(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()), digest);
    char hex[41];
    for (int i = 0; i < 20; ++i)
        std::snprintf(hex + 2 * i, 3, "%.2x", digest[i]);
    return std::string(hex, 40);
}

std::string attachmentName(const std::string& relativePath)
{
    const std::string joined = WHATSAPP_MEDIA_DOMAIN + relativePath;
    std::string text;
    text.reserve(joined.size());
    // Joining comes first so that a doubled slash at the seam is collapsed too. Pairs are taken
    // once: "a//b" gives "a/b", but "///" leaves "//".
    for (size_t i = 0; i < joined.size(); ++i) {
        text += joined[i];
        if (joined[i] == '/' && i + 1 < joined.size() && joined[i + 1] == '/')
            ++i;  // "//" -> "/", then go on after the pair
    }
    return hashedName(text);
}

std::string attachmentPath(const std::string& backupFolder, const std::string& relativePath)
{
    std::string folder = backupFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + attachmentName(relativePath);
}

std::string attachmentSuffix(const std::string& relativePath)
{
    const size_t slash = relativePath.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = relativePath.find_last_of('.');
    // A dot inside a folder name does not count: "a.b/c" has no suffix.
    if (dot == std::string::npos || dot < start)
        return std::string();
    const std::string suffix = relativePath.substr(dot + 1);
    if (suffix.empty() || suffix.size() > 8)
        return std::string();
    // Bytes from 0x80 up are refused whatever the locale says, so the suffix, returned without its
    // dot, is plain ASCII.
    for (unsigned char c : suffix)
        if (!std::isalnum(c) || c >= 0x80)
            return std::string();
    return suffix;
}

}  // namespace backupnames
