// The property-list layer against itself and against Python's plistlib.
#include "nestedplist.h"
#include "plistvalue.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using plist::Format;
using plist::Value;
using namespace std::string_literals;

namespace {

// A tree with the value types these tests store, picked for what a format could spoil: characters
// that XML must escape, a negative number, one above 32 bits, text beyond ASCII and nested
// containers. The fraction 0.25 is exact in binary, so it can be compared after a trip through
// text.
Value sampleTree() {
    Value root = Value::dictionary();
    root.set("Device Name", Value::string("Anna's iPhone & <co>"));
    root.set("Count", Value::integer(-42));
    root.set("Big", Value::integer(int64_t(1) << 40));
    root.set("Ratio", Value::real(0.25));
    root.set("IsEncrypted", Value::boolean(true));
    root.set("Last Backup Date", Value::date(400000000.0));
    // The length is given because the data starts with a zero byte, where a C string would end.
    // The literal is split because "\xffabc" would be read as one long hex escape.
    root.set("Blob", Value::data(std::string("\0\x01\xff" "abc", 6)));
    // Both set and append return a reference to the stored value, so the list and the dictionary
    // inside it are filled in place.
    Value& list = root.set("Items", Value::array());
    list.append(Value::string("ü€"));
    list.append(Value::dictionary()).set("inner", Value::boolean(false));
    return root;
}

// A binary list from its objects (after "bplist00"), the offset of its
// offset table and its object count: one-byte offsets 08 0b 0d/0e.
std::string binaryOf(const std::string& objects, int tableOffset, int count) {
    // The trailer sets one-byte offsets and one-byte object references, then the last byte of the
    // object count and of the table's offset. The bytes left at zero make object 0 the root.
    // Offsets count from the start of the file, so the first object, behind the eight header
    // bytes, is at 08.
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = char(count);
    trailer[31] = char(tableOffset);
    return "bplist00" + objects + trailer;
}

}  // namespace

TEST(Plist, RoundTripsBothFormats) {
    for (Format f : {Format::Xml, Format::Binary}) {
        std::string bytes, error;
        ASSERT_TRUE(plist::write(sampleTree(), f, &bytes, &error)) << error;
        Value back;
        // This starts as the other format, so a match afterwards proves that parse has set it.
        Format seen = f == Format::Xml ? Format::Binary : Format::Xml;
        ASSERT_TRUE(plist::parse(bytes, &back, &error, &seen)) << error;
        EXPECT_EQ(seen, f);
        EXPECT_EQ(back, sampleTree());
        EXPECT_EQ(back.find("Device Name")->text(), "Anna's iPhone & <co>");
        EXPECT_EQ(back.find("Count")->integer(), -42);
        // The type is checked because boolean() gives false for a value of a wrong type too.
        EXPECT_EQ(back.find("Items")->elements().at(1).find("inner")->type(), Value::Type::Boolean);
    }
}

// A date comes back as it was written, or the write is refused; none is moved.
TEST(Plist, DatesAreStoredExactlyOrRefused) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct { double date; bool xml; bool binary; } cases[] = {
        {0, true, true},
        {400000000, true, true},
        {2147483647, true, true},
        {-2147483648.0, true, true},
        {0.5, false, true},
        {-1.25, false, true},
        {400000000.25, false, true},
        {2147483648.0, false, false},
        {2147483647.9999999, false, false},
        {-2147483648.5, false, false},
        {1e12, false, false},
        {-1e12, false, false},
        {nan, false, false},
        {inf, false, false},
        {-inf, false, false},
    };
    // Dates must lie within a signed 32-bit count of seconds, from -2147483648 to 2147483647. XML
    // has whole seconds only, so 0.5 is refused there but kept in binary, while 2147483648 is
    // refused in both.
    for (const auto& c : cases) {
        for (Format f : {Format::Xml, Format::Binary}) {
            Value v = Value::dictionary();
            v.set("D", Value::date(c.date));
            std::string bytes, error;
            const bool stored = plist::write(v, f, &bytes, &error);
            EXPECT_EQ(stored, f == Format::Xml ? c.xml : c.binary)
                << c.date << (f == Format::Xml ? " in XML" : " in binary");
            Value back;
            if (stored) {
                ASSERT_TRUE(plist::parse(bytes, &back));
                // The comparison is exact; a date rounded to a near second would fail here.
                EXPECT_EQ(back, v) << c.date;
            } else {
                EXPECT_NE(error.find("date"), std::string::npos) << error;
            }
        }
    }
}

// Text is stored whole or refused: libplist would cut it at a zero character.
TEST(Plist, TextWithAZeroCharacterIsRefused) {
    // Six characters, the zero and five more make 12; without the length the string would end at
    // "before".
    const std::string zero("before\0after", 12);
    Value inValue = Value::array();
    inValue.append(Value::string(zero));
    Value inKey = Value::dictionary();
    inKey.set(zero, Value::integer(1));
    for (const Value& v : {inValue, inKey}) {
        for (Format f : {Format::Xml, Format::Binary}) {
            std::string bytes, error;
            // Keys fall under the same rule as values, in both formats.
            EXPECT_FALSE(plist::write(v, f, &bytes, &error));
            EXPECT_NE(error.find("zero"), std::string::npos) << error;
        }
    }
}

// Dates in files that no 32-bit count of seconds holds are refused when read.
TEST(Plist, UnreadableDatesAreRefused) {
    Value v = Value::array();
    v.append(Value::date(0));
    std::string bin;
    ASSERT_TRUE(plist::write(v, Format::Binary, &bin));
    // A date in a binary list is the marker byte 33 followed by the eight bytes of a double, which
    // are zero for date 0. The pattern therefore finds the place to overwrite.
    const std::string zeroDate("\x33\0\0\0\0\0\0\0\0", 9);
    const size_t at = bin.find(zeroDate);
    ASSERT_NE(at, std::string::npos);
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e15, -3e9}) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        std::string damaged = bin;
        // The double is stored with its highest byte first. Minus infinity is fff0000000000000 in
        // hex, so ff goes to at + 1 and f0 to at + 2.
        for (int i = 0; i < 8; ++i)
            damaged[at + 1 + i] = char(bits >> (56 - 8 * i));
        Value back;
        std::string error;
        EXPECT_FALSE(plist::parse(damaged, &back, &error)) << d;
        EXPECT_NE(error.find("date"), std::string::npos) << error;
    }
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><date>";
    const std::string tail = "</date></array></plist>";
    Value back;
    // A signed 32-bit count reaches about 68 years to either side of 2001, so 2100 and 1900 lie
    // outside it and 2050 inside.
    EXPECT_FALSE(plist::parse(head + "2100-01-01T00:00:00Z" + tail, &back));
    EXPECT_FALSE(plist::parse(head + "1900-06-01T00:00:00Z" + tail, &back));
    ASSERT_TRUE(plist::parse(head + "2050-03-04T05:06:07Z" + tail, &back));
    // From 2001-01-01 to 2050-03-04 are 17959 days, or 1551657600 s; 05:06:07 adds 18367 s.
    EXPECT_EQ(back.elements().at(0).date(), 1551675967.0);
}

TEST(Plist, WrongTypeAccessorsGiveEmptyValues) {
    Value s = Value::string("7");
    // Nothing is converted: the text "7" is not the number 7, and 7 has no text. A 0, false or
    // empty text may thus mean a wrong type, so code that has to know must ask for the type.
    EXPECT_EQ(s.integer(), 0);
    EXPECT_FALSE(s.boolean());
    EXPECT_EQ(s.find("x"), nullptr);
    EXPECT_TRUE(Value::integer(7).text().empty());
    EXPECT_EQ(sampleTree().find("missing"), nullptr);
}

TEST(Plist, DamagedInputFailsClearly) {
    std::string xml, bin;
    ASSERT_TRUE(plist::write(sampleTree(), Format::Xml, &xml));
    ASSERT_TRUE(plist::write(sampleTree(), Format::Binary, &bin));
    // The binary cases with zeros need the s suffix, which keeps the bytes behind a zero. In the
    // first, the dictionary is at 08, its key "k" at 0b and the string at 0d; the table follows at
    // 11 hex.
    const struct { const char* what; std::string bytes; } cases[] = {
        {"empty", ""},
        {"garbage", "\x13\x37 this is not a plist"},
        {"truncated xml", xml.substr(0, xml.size() / 2)},
        {"xml without root", "<?xml version=\"1.0\"?>"},
        {"truncated binary", bin.substr(0, bin.size() - 10)},
        {"binary header only", "bplist00"},
        {"binary with broken trailer", bin.substr(0, bin.size() - 32) + std::string(32, '\xff')},
        // Zero characters inside strings or keys (libplist would abort on them).
        {"xml with a zero byte", "<?xml version=\"1.0\"?><plist><dict><key>k</key><string>a" + std::string(1, '\0')
                                     + "b</string></dict></plist>"},
        {"binary string with zero", binaryOf("\xd1\x01\x02\x51\x6b\x53\x61\x00\x62\x08\x0b\x0d"s, 0x11, 3)},
        {"binary key with zero", binaryOf("\xd1\x01\x02\x52\x6b\x00\x51\x76\x08\x0b\x0e"s, 0x10, 3)},
        {"binary utf-16 with zero", binaryOf("\xd1\x01\x02\x51\x6b\x62\x00\xfc\x00\x00\x08\x0b\x0d"s, 0x12, 3)},
    };
    for (const auto& c : cases) {
        // The value starts out filled, to show that a failed parse clears it and leaves no old
        // content behind.
        Value v = Value::string("stale");
        std::string error;
        EXPECT_FALSE(plist::parse(c.bytes, &v, &error)) << c.what;
        EXPECT_FALSE(v.isValid()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // The case's label decides about this check: one with "zero" in it must also get an error
        // that names the zero, so a new label has to be worded with that in mind.
        if (std::string(c.what).find("zero") != std::string::npos) {
            EXPECT_NE(error.find("zero"), std::string::npos) << c.what << ": " << error;
        }
    }
}

// The depth of the deepest node, the root being at 0.
int depthOf(const Value& v) {
    int deepest = 0;
    // A dictionary has its children in items() and an array in elements(), so both are walked. A
    // value without children gives 0.
    for (const auto& item : v.items())
        deepest = std::max(deepest, 1 + depthOf(item.second));
    for (const auto& e : v.elements())
        deepest = std::max(deepest, 1 + depthOf(e));
    return deepest;
}

// libplist's reader recurses once per level: a hostile list a hundred
// thousand levels deep overflowed the stack before the tree was looked at.
TEST(Plist, NestingPastTheLimitIsRefusedBeforeLibplistReadsIt) {
    using fixtures::NestedRoot;
    const struct {
        int depth;
        bool read;
    } cases[] = {{1, true}, {255, true}, {256, true}, {257, false}, {300, false}, {100000, false}, {200000, false}};
    // The limit has to be the same for both shapes of root and both formats, with 256 as the last
    // depth that is read.
    for (NestedRoot root : {NestedRoot::Description, NestedRoot::Message}) {
        for (bool binary : {true, false}) {
            for (const auto& c : cases) {
                const std::string bytes = fixtures::nestedPlist(root, c.depth, binary);
                Value v;
                std::string error;
                Format f = binary ? Format::Xml : Format::Binary;
                SCOPED_TRACE(std::to_string(c.depth) + (binary ? " binary" : " XML"));
                ASSERT_EQ(plist::parse(bytes, &v, &error, &f), c.read) << error;
                if (c.read) {
                    EXPECT_EQ(f, binary ? Format::Binary : Format::Xml);
                    // A list within the limit comes back with its full depth, not cut short.
                    EXPECT_EQ(depthOf(v), c.depth);
                } else {
                    EXPECT_FALSE(v.isValid());
                    // The exact error shows that the depth check refused the list, not some later
                    // failure over the same bytes.
                    EXPECT_EQ(error, plist::kNestedTooDeeply);
                }
            }
        }
    }
}

TEST(Plist, FilesAndForeignReader) {
    testsupport::TempDir dir;
    std::string error;
    for (Format f : {Format::Xml, Format::Binary}) {
        std::string path = dir.file(f == Format::Xml ? "a.plist" : "b.plist");
        ASSERT_TRUE(plist::writeFile(path, sampleTree(), f, &error)) << error;
        std::string out;
        // The path follows the quoted program, so Python finds it as sys.argv[1]. The program
        // itself uses single quotes, as the shell's double quotes enclose it.
        std::string cmd = std::string(testsupport::debianPython())
            + " -c \"import plistlib,sys,datetime; d=plistlib.load(open(sys.argv[1],'rb'));"
              "print(d['Device Name'], d['Count'], d['IsEncrypted'], d['Last Backup Date'].isoformat(), d['Blob'].hex())\" "
            + path;
        ASSERT_EQ(testsupport::runCommand(cmd, &out), 0);
        // 400000000 s after 2001-01-01 is 2013-09-04 15:06:40 UTC.
        EXPECT_EQ(out, "Anna's iPhone & <co> -42 True 2013-09-04T15:06:40 0001ff616263\n");
        Value back;
        ASSERT_TRUE(plist::parse(testsupport::readFile(path), &back, &error)) << error;
        EXPECT_EQ(back, sampleTree());
    }
    // The parent folder is missing and is not created; the write fails.
    EXPECT_FALSE(plist::writeFile(dir.file("no/such/dir.plist"), sampleTree(), Format::Xml, &error));
    EXPECT_FALSE(plist::write(Value(), Format::Xml, &error, &error));
}

TEST(Plist, ReadsWhatPythonWrites) {
    testsupport::TempDir dir;
    std::string path = dir.file("py.plist");
    std::string cmd = std::string(testsupport::debianPython())
        + " -c \"import plistlib,sys,datetime; plistlib.dump({'IsEncrypted': False, 'N': 3,"
          " 'D': datetime.datetime(2001,1,2)}, open(sys.argv[1],'wb'), fmt=plistlib.FMT_BINARY)\" " + path;
    ASSERT_EQ(testsupport::runCommand(cmd), 0);
    Value v;
    std::string error;
    Format f = Format::Xml;
    ASSERT_TRUE(plist::parse(testsupport::readFile(path), &v, &error, &f)) << error;
    EXPECT_EQ(f, Format::Binary);
    // False must not come back as the integer 0, which is why the type is compared.
    EXPECT_EQ(v.find("IsEncrypted")->type(), Value::Type::Boolean);
    EXPECT_EQ(v.find("N")->integer(), 3);
    // Dates count from 2001-01-01, so one day later is 86400 s.
    EXPECT_DOUBLE_EQ(v.find("D")->date(), 86400.0);
}

// Malformed UTF-8 (an ASCII-typed string object with high bytes, or bytes a
// caller put in) is read and written as U+FFFD, so every list written reads back.
TEST(Plist, MalformedUtf8BecomesReplacementCharacters) {
    // The bytes are a lone continuation byte, an overlong form, a surrogate and a code point past
    // 10FFFF. Each bad byte gives its own U+FFFD, so the four groups become 1, 2, 3 and 4 of them.
    // The literals are split because b, c and d would otherwise join the hex escapes.
    const std::string bad = "a\x96" "b\xC0\xAF" "c\xED\xA0\x80" "d\xF4\x90\x80\x80";
    const std::string want = "a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFDd\uFFFD\uFFFD\uFFFD\uFFFD";
    Value root = Value::dictionary();
    root.set("k\xFF", Value::string(bad));
    for (Format format : {Format::Xml, Format::Binary}) {
        std::string bytes;
        ASSERT_TRUE(plist::write(root, format, &bytes));
        Value back;
        std::string error;
        ASSERT_TRUE(plist::parse(bytes, &back, &error)) << error;
        // Keys are mended like values, so the entry has to be looked up under its mended name.
        ASSERT_NE(back.find("k\uFFFD"), nullptr);
        EXPECT_EQ(back.find("k\uFFFD")->text(), want);
    }
    // An ASCII string object ("Q" = 0x51: one byte) holding 0x96, then the offset table.
    Value read;
    // The string object takes bytes 8 and 9, so the table starts at 10; its single entry 08 points
    // back to the string.
    ASSERT_TRUE(plist::parse(binaryOf("\x51\x96" "\x08", 10, 1), &read));
    EXPECT_EQ(read.text(), "\uFFFD");
}
