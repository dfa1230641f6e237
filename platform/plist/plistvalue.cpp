/*
 * Converts between property list bytes and Value trees, leaving the encoding itself to libplist.
 * parse() first checks the raw bytes for size, signature, strings, dates and nesting, then lets
 * libplist build its nodes and copies them into a Value through fromNode(). write() goes the other
 * way: it checks the tree, builds nodes through toNode(), serialises them and, for dates with a
 * fraction, parses its own output to compare. The order matters, because several checks stand in
 * for input that would make libplist abort, recurse too far or change a date. No state is kept
 * between calls.
 */
#include "plistvalue.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace plist {

// The header's extern declaration gives this const array external linkage; without it the array
// would be local to this file and users of the header would not link.
const char kNestedTooDeeply[] = "property list nested too deeply";

namespace {

// Deeper trees than this are refused rather than risking the stack on a
// hostile file; real description files are two or three levels deep.
constexpr int kMaxDepth = 256;

// Frees a whole tree from its root. A node already attached to a dictionary or array belongs to
// that parent and must not be held by a NodePtr as well.
struct NodeFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using NodePtr = std::unique_ptr<void, NodeFree>;

// Callers may pass null when they do not want the reason.
void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// Takes over a string libplist allocated: the text is copied and the original freed. Null gives an
// empty string.
std::string takeCString(char* s) {
    std::string out = s ? s : "";
    free(s);
    return out;
}

// Text handed out or written is always well-formed UTF-8: a malformed
// sequence (from a damaged file, or bytes a caller put in) becomes U+FFFD.
// libplist writes such bytes into a binary list that nothing reads back.
std::string validUtf8(const std::string& in) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        // The lead byte gives the sequence length: 0x41 is 1, 0xC3 is 2, 0xE2 is 3, 0xF0 is 4. A
        // stray continuation byte such as 0x80, or 0xF8 and above, gives 0, which counts as
        // malformed.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len != 0 && i + len <= n;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Each continuation byte adds six bits. C3 A9 starts with cp = 3 and ends as (3 << 6) |
        // 0x29 = 0xE9.
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // The smallest code point each length may encode, indexed by len, so overlong forms are
        // refused: C0 80 decodes to 0, below the 0x80 needed for two bytes. The next line also
        // refuses surrogates and values above 0x10FFFF.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(in, i, len);
            i += len;
        } else {
            out += kReplacement;
            // Only one byte is skipped, so a good character right after a broken sequence
            // survives: E2 41 becomes U+FFFD followed by "A".
            ++i;
        }
    }
    return out;
}

bool fromNode(plist_t node, int depth, Value* out, std::string* error);

// Copies the entries in libplist's iteration order. The children stay owned by the node; only the
// iterator and the key strings are freed here.
bool fromDict(plist_t node, int depth, Value* out, std::string* error) {
    *out = Value::dictionary();
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    bool ok = true;
    for (;;) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, it, &key, &child);
        // A null child marks the end of the dictionary.
        if (!child) {
            free(key);
            break;
        }
        // Cleaning can make two different damaged keys equal; set() then keeps the first one's
        // position with the later value.
        std::string name = validUtf8(takeCString(key));
        Value v;
        if (!fromNode(child, depth + 1, &v, error)) {
            ok = false;
            // Leaves the loop rather than the function, so that the iterator is still freed.
            break;
        }
        out->set(name, std::move(v));
    }
    free(it);
    return ok;
}

bool fromArray(plist_t node, int depth, Value* out, std::string* error) {
    *out = Value::array();
    uint32_t n = plist_array_get_size(node);
    for (uint32_t i = 0; i < n; ++i) {
        Value v;
        if (!fromNode(plist_array_get_item(node, i), depth + 1, &v, error))
            return false;
        out->append(std::move(v));
    }
    return true;
}

// Copies one node and, through fromDict() and fromArray(), what lies below it. The root has depth
// 0 and depth 256 is still accepted. On failure *out may hold part of a tree, which is why parse()
// reads into a local Value.
bool fromNode(plist_t node, int depth, Value* out, std::string* error) {
    if (!node) {
        setError(error, "empty node in property list");
        return false;
    }
    if (depth > kMaxDepth) {
        setError(error, kNestedTooDeeply);
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return fromDict(node, depth, out, error);
    case PLIST_ARRAY:
        return fromArray(node, depth, out, error);
    case PLIST_STRING: {
        uint64_t len = 0;
        // The pointer leads into the node's own storage, so it is copied and not freed, unlike the
        // buffer plist_get_data_val() allocates below.
        const char* s = plist_get_string_ptr(node, &len);
        *out = Value::string(validUtf8(std::string(s ? s : "", s ? len : 0)));
        return true;
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        *out = Value::boolean(b != 0);
        return true;
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        // The 64 bits are kept and read as signed, so a value above 9223372036854775807 comes out
        // negative. toNode() makes the opposite cast.
        plist_get_uint_val(node, &u);
        *out = Value::integer(static_cast<int64_t>(u));
        return true;
    }
    // A UID becomes a plain integer, so a tree that is read and written again holds an integer in
    // its place.
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        *out = Value::integer(static_cast<int64_t>(u));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        *out = Value::real(d);
        return true;
    }
    case PLIST_DATE: {
        // libplist hands the fraction of a date before 2001 out without its sign.
        int32_t sec = 0, usec = 0;
        // For a negative sec the fraction is subtracted: sec -1 with usec 500000 gives -1.5, while
        // sec 1 with the same usec gives 1.5.
        plist_get_date_val(node, &sec, &usec);
        *out = Value::date(sec < 0 ? sec - std::abs(usec) / 1e6 : sec + usec / 1e6);
        return true;
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        *out = Value::data(std::string(d ? d : "", d ? len : 0));
        free(d);
        return true;
    }
    default:
        setError(error, "unknown node type in property list");
        return false;
    }
}

plist_t toNode(const Value& v, int depth);

// A child that cannot be built makes the whole dictionary fail. The children set so far belong to
// dict, so freeing it frees them too.
plist_t toDict(const Value& v, int depth) {
    plist_t dict = plist_new_dict();
    for (const auto& item : v.items()) {
        plist_t child = toNode(item.second, depth + 1);
        if (!child) {
            plist_free(dict);
            return nullptr;
        }
        // The key is passed as a C string and would end at a zero character; write() has refused
        // such keys before the nodes are built.
        plist_dict_set_item(dict, validUtf8(item.first).c_str(), child);
    }
    return dict;
}

plist_t toArray(const Value& v, int depth) {
    plist_t arr = plist_new_array();
    for (const auto& e : v.elements()) {
        plist_t child = toNode(e, depth + 1);
        if (!child) {
            plist_free(arr);
            return nullptr;
        }
        plist_array_append_item(arr, child);
    }
    return arr;
}

// libplist keeps dates as 32-bit seconds and microseconds.
bool dateInRange(double seconds) {
    // The upper bound is exclusive, so 2147483647.9 passes here; newDate() deals with a fraction
    // that rounds up past the last second.
    return std::isfinite(seconds) && seconds >= -2147483648.0 && seconds < 2147483648.0;
}

// Dates that cannot be stored are refused by write(), never moved.
plist_t newDate(double seconds) {
    if (!dateInRange(seconds))
        return nullptr;
    // Rounding down keeps the microseconds from being negative: -1.25 becomes second -2 plus
    // 750000 microseconds.
    double whole = std::floor(seconds);
    auto usec = static_cast<int32_t>(std::lround((seconds - whole) * 1e6));
    auto sec = static_cast<int32_t>(whole);
    // Rounding can reach a full second: 5.9999999 gives whole 5 and usec 1000000, stored as second
    // 6. After second 2147483647 there is no next one, so the date is refused instead of
    // overflowing sec.
    if (usec >= 1000000) {
        if (whole >= 2147483647.0)
            return nullptr;
        usec = 0;
        ++sec;
    }
    return plist_new_date(sec, usec);
}

// Walks the tree in a fixed order, so that the lists taken from a tree and from its read-back copy
// can be compared entry by entry.
void collectDates(const Value& v, std::vector<double>* dates) {
    if (v.is(Value::Type::Date))
        dates->push_back(v.date());
    for (const auto& item : v.items())
        collectDates(item.second, dates);
    for (const auto& e : v.elements())
        collectDates(e, dates);
}

// libplist takes text up to its first zero character.
bool hasZeroText(const Value& v) {
    // text() is empty for anything but a String, so zero bytes in Data are not objected to.
    if (v.text().find('\0') != std::string::npos)
        return true;
    for (const auto& item : v.items())
        if (item.first.find('\0') != std::string::npos || hasZeroText(item.second))
            return true;
    for (const auto& e : v.elements())
        if (hasZeroText(e))
            return true;
    return false;
}

bool hasFraction(double seconds) {
    return seconds != std::floor(seconds);
}

// XML holds whole seconds only; a binary list holds a fraction only as
// closely as libplist's microseconds come back, which written bytes show.
bool datesStored(const std::vector<double>& dates, Format format, const std::string& bytes) {
    // Whole seconds within range are stored exactly, which spares most trees the second parse.
    const bool fractions = std::any_of(dates.begin(), dates.end(), hasFraction);
    if (!fractions)
        return true;
    if (format == Format::Xml)
        return false;
    Value back;
    std::vector<double> again;
    if (!parse(bytes, &back))
        return false;
    collectDates(back, &again);
    // The comparison is exact. A date of 0.5 returns from 500000 microseconds unchanged, whereas
    // 0.0000001 rounds to 0 microseconds and comes back as 0, so the write is refused.
    return again == dates;
}

// Builds the node for one value, owned by the caller. Null means that something in the tree cannot
// be stored: an Invalid value, a date out of range or a level below kMaxDepth, the same limit
// fromNode() applies when reading.
plist_t toNode(const Value& v, int depth) {
    if (depth > kMaxDepth)
        return nullptr;
    switch (v.type()) {
    case Value::Type::Dictionary: return toDict(v, depth);
    case Value::Type::Array: return toArray(v, depth);
    case Value::Type::String: return plist_new_string(validUtf8(v.text()).c_str());
    // The bits pass through unchanged: -1 is handed over as 18446744073709551615, which fromNode()
    // casts back to -1.
    case Value::Type::Integer: return plist_new_uint(static_cast<uint64_t>(v.integer()));
    case Value::Type::Real: return plist_new_real(v.real());
    case Value::Type::Boolean: return plist_new_bool(v.boolean() ? 1 : 0);
    case Value::Type::Date: return newDate(v.date());
    case Value::Type::Data: return plist_new_data(v.bytes().data(), v.bytes().size());
    case Value::Type::Invalid: break;
    }
    return nullptr;
}

// Accepts an optional UTF-8 byte order mark and white space before the first "<". This only
// chooses the reader; whether the text really is XML is for libplist to find out.
bool looksLikeXml(const std::string& bytes) {
    size_t i = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < bytes.size() && std::strchr(" \t\r\n", bytes[i]))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

// text() and bytes() return references, so the answer for a value of another type must be an
// object that outlives the call.
const std::string kEmpty;

// Reads n bytes, at most 8, with the highest first: 01 02 gives 258. Nothing is checked here; the
// caller must know that pos + n lies within b.
uint64_t readBigEndian(const std::string& b, size_t pos, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[pos + i]);
    return v;
}

double readBigEndianDouble(const std::string& b, size_t pos) {
    const uint64_t bits = readBigEndian(b, pos, 8);
    double d;
    // Copying the bits is the defined way to reinterpret them; reading the integer through a
    // double pointer would break the aliasing rules.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Why libplist must not see the binary list, or null. A string object
// holding a zero character makes libplist abort (an assertion) when it is
// read back; a date that is not a number or lies outside 32-bit seconds
// comes back as another date. Anything else malformed is left to libplist,
// which rejects it.
const char* binaryProblem(const std::string& b) {
    const size_t size = b.size();
    // Too short for the 8-byte header and 32-byte trailer. Null is returned here because
    // binaryNestingProblem(), which parse() calls next, refuses such a list.
    if (size < 8 + 32)
        return nullptr;
    const size_t trailer = size - 32;
    const size_t offsetSize = static_cast<unsigned char>(b[trailer + 6]);
    const uint64_t objects = readBigEndian(b, trailer + 8, 8);
    const uint64_t table = readBigEndian(b, trailer + 24, 8);
    // The order of the tests keeps the arithmetic from wrapping: objects is bounded by the size
    // before it is multiplied, and table is known not to exceed trailer before it is subtracted.
    if (offsetSize < 1 || offsetSize > 8 || objects > size || table > trailer
        || objects * offsetSize > trailer - table)
        return nullptr;
    // Goes through the whole offset table, so objects that the root does not reach are checked as
    // well.
    for (uint64_t i = 0; i < objects; ++i) {
        const uint64_t off = readBigEndian(b, size_t(table + i * offsetSize), offsetSize);
        if (off >= trailer)
            continue;
        // The high four bits of a marker give the kind of object, the low four its size. 0x33 is a
        // date: the marker followed by an 8-byte double, nine bytes in all.
        const unsigned marker = static_cast<unsigned char>(b[off]);
        if (marker == 0x33 && off + 9 <= trailer && !dateInRange(readBigEndianDouble(b, size_t(off) + 1)))
            return "binary property list holds a date that cannot be read";
        const unsigned kind = marker >> 4;
        // Kind 5 is a string of single bytes, kind 6 one of two-byte UTF-16 units.
        if (kind != 5 && kind != 6)
            continue;
        uint64_t len = marker & 0xF;
        size_t pos = size_t(off) + 1;
        // A low half of 0xF means the length follows as an integer object. In 5F 10 14 the integer
        // marker 0x10 announces one byte, so len becomes 20 and the text starts three bytes after
        // off.
        if (len == 0xF) {
            if (pos >= trailer)
                continue;
            const unsigned intMarker = static_cast<unsigned char>(b[pos]);
            const size_t n = size_t(1) << (intMarker & 0xF);
            if ((intMarker >> 4) != 1 || n > 8 || pos + 1 + n > trailer)
                continue;
            len = readBigEndian(b, pos + 1, n);
            pos += 1 + n;
        }
        const uint64_t unit = kind == 6 ? 2 : 1;
        // Testing len alone first keeps len * unit from overflowing.
        if (len > trailer || pos + len * unit > trailer)
            continue;
        for (uint64_t k = 0; k < len; ++k) {
            const size_t at = pos + size_t(k * unit);
            // A UTF-16 unit counts as zero only when both bytes are: 00 41 is just "A".
            if (b[at] == 0 && (unit == 1 || b[at + 1] == 0))
                return "damaged binary property list (zero in a string)";
        }
    }
    return nullptr;
}

// The binary list's trailer, checked against its size; false when it
// cannot be one.
struct BinaryLayout {
    size_t trailer = 0;     // where the 32-byte trailer starts
    size_t offsetSize = 0;  // bytes of each offset-table entry
    size_t refSize = 0;     // bytes of each object reference
    uint64_t objects = 0;
    // Index of the root object, where the nesting walk starts.
    uint64_t top = 0;
    uint64_t table = 0;     // where the offset table starts

    bool read(const std::string& b) {
        if (b.size() < 8 + 32)
            return false;
        trailer = b.size() - 32;
        offsetSize = static_cast<unsigned char>(b[trailer + 6]);
        refSize = static_cast<unsigned char>(b[trailer + 7]);
        objects = readBigEndian(b, trailer + 8, 8);
        top = readBigEndian(b, trailer + 16, 8);
        table = readBigEndian(b, trailer + 24, 8);
        // Once this holds, offset() can read the entry of any index below objects. As in
        // binaryProblem(), the bounds on objects and table come before the product and the
        // subtraction that rely on them.
        return offsetSize >= 1 && offsetSize <= 8 && refSize >= 1 && refSize <= 8 && objects > 0
            && objects <= trailer && top < objects && table >= 8 && table <= trailer
            && objects * offsetSize <= trailer - table;
    }
    uint64_t offset(const std::string& b, uint64_t index) const {
        return readBigEndian(b, size_t(table + index * offsetSize), offsetSize);
    }
};

// The references an array, set or dictionary object holds (a dictionary's
// keys, then its values); false for another object or a damaged one.
bool containerRefs(const std::string& b, const BinaryLayout& l, uint64_t index, size_t* first, uint64_t* count) {
    const uint64_t off = l.offset(b, index);
    // Objects lie between the 8-byte header and the offset table.
    if (off < 8 || off >= l.table)
        return false;
    const unsigned marker = static_cast<unsigned char>(b[off]);
    const unsigned kind = marker >> 4;
    // 0xA is an array, 0xC a set and 0xD a dictionary.
    if (kind != 0xA && kind != 0xC && kind != 0xD)
        return false;
    uint64_t n = marker & 0xF;
    size_t pos = size_t(off) + 1;
    if (n == 0xF) {
        if (pos >= l.table)
            return false;
        const unsigned intMarker = static_cast<unsigned char>(b[pos]);
        const size_t width = size_t(1) << (intMarker & 0xF);
        if ((intMarker >> 4) != 1 || width > 8 || pos + 1 + width > l.table)
            return false;
        n = readBigEndian(b, pos + 1, width);
        pos += 1 + width;
    }
    // A dictionary stores its key references and then as many value references, so three entries
    // make six references.
    if (kind == 0xD)
        n *= 2;
    // n is compared alone first so that the product stays small, and pos is at most l.table here,
    // so the subtraction does not wrap.
    if (n > l.table || n * l.refSize > l.table - pos)
        return false;
    *first = pos;
    *count = n;
    return true;
}

// Why the binary list must not reach libplist's recursive reader, or null:
// a nesting deeper than the tree may be, an object that holds itself, or a
// layout this walk cannot follow (which libplist refuses too). The walk
// keeps its own stack, no deeper than the limit, and measures each object's
// height once, so shared objects cost nothing more.
const char* binaryNestingProblem(const std::string& b) {
    static const char kDamaged[] = "damaged binary property list";
    BinaryLayout l;
    if (!l.read(b))
        return kDamaged;
    // kOpen marks an object on the current path from the root, kDone one whose whole subtree has
    // been measured.
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(size_t(l.objects), kNew);
    // Levels below each object: 0 for a scalar or an empty container, otherwise one more than its
    // highest child. The value is final once the object is kDone.
    std::vector<uint16_t> height(size_t(l.objects), 0);
    struct Frame { uint64_t index; size_t refs; uint64_t count; uint64_t next; };
    std::vector<Frame> stack;
    auto enter = [&](uint64_t index) {
        Frame f{index, 0, 0, 0};
        if (!containerRefs(b, l, index, &f.refs, &f.count))
            f.count = 0;  // a scalar: no children
        state[size_t(index)] = kOpen;
        stack.push_back(f);
    };
    enter(l.top);
    while (!stack.empty()) {
        // This refers into the vector, which enter() may reallocate, so f must not be used after
        // enter(child).
        Frame& f = stack.back();
        // The root has depth 0, so with one frame on the stack its children have depth 1.
        const size_t depth = stack.size();  // of a child of f
        // All children are done, so the height is final and is passed to the parent, which lies
        // one level further up.
        if (f.next == f.count) {
            state[size_t(f.index)] = kDone;
            const uint16_t h = height[size_t(f.index)];
            stack.pop_back();
            if (!stack.empty())
                height[size_t(stack.back().index)] = std::max<uint16_t>(height[size_t(stack.back().index)], h + 1);
            continue;
        }
        const uint64_t child = readBigEndian(b, f.refs + size_t(f.next++ * l.refSize), l.refSize);
        // A reference to an open object leads back into the current path, which means the object
        // contains itself.
        if (child >= l.objects || state[size_t(child)] == kOpen)
            return kDamaged;
        // A finished child brings its measured height along: at depth 200 with height 57 it would
        // reach level 257 and is refused, even if it was accepted at a shallower place. For a new
        // child the height is still 0 and only its own depth counts.
        if (depth + height[size_t(child)] > size_t(kMaxDepth))
            return kNestedTooDeeply;
        if (state[size_t(child)] == kDone)
            height[size_t(f.index)] = std::max<uint16_t>(height[size_t(f.index)], height[size_t(child)] + 1);
        else
            enter(child);
    }
    return nullptr;
}

// The same for XML, on the text: containers open and close by their tags;
// comments, declarations and character data hold no tags.
const char* xmlNestingProblem(const std::string& x) {
    // Number of array and dict elements open at this point.
    size_t open = 0;
    for (size_t at = x.find('<'); at != std::string::npos; at = x.find('<', at + 1)) {
        // Comments and CDATA sections are tested before the plain "<!" because they begin with it
        // too, and they may contain ">" without ending there.
        const char* close = nullptr;
        if (x.compare(at, 4, "<!--") == 0)
            close = "-->";
        else if (x.compare(at, 9, "<![CDATA[") == 0)
            close = "]]>";
        else if (x.compare(at, 2, "<!") == 0 || x.compare(at, 2, "<?") == 0)
            close = ">";
        if (close) {
            at = x.find(close, at);
            if (at == std::string::npos)
                return nullptr;  // unterminated: libplist refuses it
            continue;
        }
        const bool ending = at + 1 < x.size() && x[at + 1] == '/';
        const size_t nameAt = at + (ending ? 2 : 1);
        size_t nameEnd = nameAt;
        while (nameEnd < x.size() && !std::strchr(" \t\r\n/>", x[nameEnd]))
            ++nameEnd;
        const std::string name = x.substr(nameAt, nameEnd - nameAt);
        // The outer plist element is no node of the tree, so it adds no level.
        if (name == "plist")
            continue;
        const bool container = name == "array" || name == "dict";
        if (ending) {
            // A closing tag without an opening one is passed over; decrementing at 0 would wrap
            // the unsigned counter.
            if (container && open > 0)
                --open;
            continue;
        }
        // The root is met with open at 0, so open equals the depth fromNode() would use, and 256
        // is the last level accepted.
        if (open > size_t(kMaxDepth))  // the depth of this element's node
            return kNestedTooDeeply;
        const size_t tagEnd = x.find('>', nameEnd);
        // An element such as <array/> has no closing tag to come, so it must not be counted as
        // open.
        const bool empty = tagEnd != std::string::npos && tagEnd > 0 && x[tagEnd - 1] == '/';
        if (container && !empty)
            ++open;
    }
    return nullptr;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is taken to start in March, which puts the leap day at its end; January and
    // February belong to the year before.
    y -= m <= 2;
    // An era is 400 years or 146097 days. The adjustment makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // For 2001-01-01 the year is 2000, the era 5 and yoe 0; doy is (153 * 10 + 2) / 5 = 306, and 5
    // * 146097 + 306 - 719468 gives day 11323.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// True unless an XML date lies outside 32-bit seconds from 2001, which
// libplist would hand out as another date. Dates it cannot read at all are
// left to it.
bool xmlDatesInRange(const std::string& x) {
    static const char kOpen[] = "<date>";
    for (size_t at = x.find(kOpen); at != std::string::npos; at = x.find(kOpen, at + 1)) {
        long long y = 0;
        int mo = 0, d = 0, h = 0, mi = 0, sec = 0;
        const std::string text = x.substr(at + sizeof kOpen - 1, 40);
        if (std::sscanf(text.c_str(), "%lld-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &sec) != 6)
            continue;
        // Bounding the year first keeps the calculation within range. Nothing valid is lost, since
        // 32-bit seconds reach only about 68 years either side of 2001.
        if (y < -100000 || y > 100000)
            return false;
        // 1970-01-01T00:00:00 lies 11323 days before the epoch and gives -978307200.
        const double seconds = double(daysFromCivil(y, mo, d) - daysFromCivil(2001, 1, 1)) * 86400.0
                               + h * 3600.0 + mi * 60.0 + sec;
        if (!dateInRange(seconds))
            return false;
    }
    return true;
}

}  // namespace

// Types share storage: booleans use m_int, dates m_real and data m_str. The accessors compare
// m_type first, so a date is not visible through real(), for example.
Value Value::dictionary() { Value v; v.m_type = Type::Dictionary; return v; }
Value Value::array() { Value v; v.m_type = Type::Array; return v; }
Value Value::string(std::string text) { Value v; v.m_type = Type::String; v.m_str = std::move(text); return v; }
Value Value::integer(int64_t number) { Value v; v.m_type = Type::Integer; v.m_int = number; return v; }
Value Value::real(double number) { Value v; v.m_type = Type::Real; v.m_real = number; return v; }
Value Value::boolean(bool flag) { Value v; v.m_type = Type::Boolean; v.m_int = flag ? 1 : 0; return v; }
Value Value::date(double seconds) { Value v; v.m_type = Type::Date; v.m_real = seconds; return v; }
Value Value::data(std::string bytes) { Value v; v.m_type = Type::Data; v.m_str = std::move(bytes); return v; }

const std::string& Value::text() const { return m_type == Type::String ? m_str : kEmpty; }
const std::string& Value::bytes() const { return m_type == Type::Data ? m_str : kEmpty; }

// Searches linearly. The pointer leads into the dictionary and may dangle once set() adds another
// key.
const Value* Value::find(const std::string& key) const {
    if (m_type != Type::Dictionary)
        return nullptr;
    for (const auto& item : m_items)
        if (item.first == key)
            return &item.second;
    return nullptr;
}

// Replacing a key keeps its position; a new one goes to the end. The type is not looked at, so
// call this on a dictionary: find() and size() ignore items held by another type. The reference
// lasts until a later set() adds a key.
Value& Value::set(const std::string& key, Value value) {
    for (auto& item : m_items)
        if (item.first == key)
            return item.second = std::move(value);
    m_items.emplace_back(key, std::move(value));
    return m_items.back().second;
}

// The reference may dangle after the next append().
Value& Value::append(Value value) {
    m_elements.push_back(std::move(value));
    return m_elements.back();
}

size_t Value::size() const {
    if (m_type == Type::Dictionary)
        return m_items.size();
    if (m_type == Type::Array)
        return m_elements.size();
    return 0;
}

// Order counts: two dictionaries with the same entries inserted in a different order are unequal.
// The type counts too, so integer 1 differs from boolean true.
bool Value::operator==(const Value& o) const {
    return m_type == o.m_type && m_int == o.m_int && m_real == o.m_real && m_str == o.m_str
        && m_items == o.m_items && m_elements == o.m_elements;
}

// The tree is built in a local Value and moved to *out at the end. *format is set only on success,
// and *error is left alone then.
bool parse(const std::string& bytes, Value* out, std::string* error, Format* format) {
    *out = Value();
    if (bytes.empty()) {
        setError(error, "property list is empty");
        return false;
    }
    // The limit also guarantees that the size fits the 32-bit length passed to libplist below.
    if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
        setError(error, "property list is too large");
        return false;
    }
    bool binary = bytes.compare(0, 6, "bplist") == 0;
    if (!binary && !looksLikeXml(bytes)) {
        setError(error, "not a property list (neither binary nor XML)");
        return false;
    }
    // A zero byte is not allowed anywhere in XML; in either form, a string
    // holding one would make libplist abort when it is read back.
    if (const char* problem = binary ? binaryProblem(bytes) : nullptr) {
        setError(error, problem);
        return false;
    }
    if (const char* problem = binary ? binaryNestingProblem(bytes) : xmlNestingProblem(bytes)) {
        setError(error, problem);
        return false;
    }
    if (!binary && bytes.find('\0') != std::string::npos) {
        setError(error, "damaged XML property list (zero byte)");
        return false;
    }
    if (!binary && !xmlDatesInRange(bytes)) {
        setError(error, "XML property list holds a date that cannot be read");
        return false;
    }
    plist_t root = nullptr;
    auto len = static_cast<uint32_t>(bytes.size());
    if (binary)
        plist_from_bin(bytes.data(), len, &root);
    else
        plist_from_xml(bytes.data(), len, &root);
    // Owns the nodes from here on, so the returns below need no freeing. Success is judged by
    // root, which stays null when libplist refuses the bytes.
    NodePtr keep(root);
    if (!root) {
        setError(error, binary ? "damaged binary property list" : "damaged XML property list");
        return false;
    }
    Value v;
    if (!fromNode(root, 0, &v, error))
        return false;
    if (format)
        *format = binary ? Format::Binary : Format::Xml;
    *out = std::move(v);
    return true;
}

bool write(const Value& value, Format format, std::string* bytes, std::string* error) {
    // Collected once and used twice: for the range check before any node is built, and for the
    // comparison with the written bytes at the end.
    std::vector<double> dates;
    collectDates(value, &dates);
    if (!std::all_of(dates.begin(), dates.end(), dateInRange)) {
        setError(error, "property list holds a date that cannot be stored");
        return false;
    }
    if (hasZeroText(value)) {
        setError(error, "property list holds text with a zero character");
        return false;
    }
    NodePtr root(toNode(value, 0));
    // The checks above leave an Invalid value, too deep a tree or a date that rounds past the last
    // storable second as reasons for null.
    if (!root) {
        setError(error, "property list holds an invalid value");
        return false;
    }
    char* buf = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary)
        plist_to_bin(static_cast<plist_t>(root.get()), &buf, &len);
    else
        plist_to_xml(static_cast<plist_t>(root.get()), &buf, &len);
    if (!buf) {
        setError(error, "property list could not be written");
        return false;
    }
    // Copied with its length, since binary output contains zero bytes; libplist's buffer then goes
    // back through the matching free function.
    std::string written(buf, len);
    if (format == Format::Binary)
        plist_to_bin_free(buf);
    else
        plist_to_xml_free(buf);
    // *bytes is assigned only after this check, so a refused tree leaves the caller's string as it
    // was.
    if (!datesStored(dates, format, written)) {
        setError(error, format == Format::Xml ? "property list holds a date with a fraction of a second"
                                              : "property list holds a date that does not read back exactly");
        return false;
    }
    *bytes = std::move(written);
    return true;
}

bool writeFile(const std::string& path, const Value& value, Format format, std::string* error) {
    std::string bytes;
    // The bytes are complete before the file is opened, because opening truncates it; a value that
    // write() refuses leaves an existing file untouched.
    if (!write(value, format, &bytes, error))
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush pushes buffered bytes out, so that a failure such as a full disk is reported here.
    // The file may then be left incomplete.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        setError(error, "cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace plist
