// Calling-code stripping and lookups against the country table.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>

#include "countrycode.h"
#include "countrytable.h"
#include "testsupport.h"

namespace {

// EraseArea edits its argument in place, so expected is the whole string left afterwards. Text in
// front of a stripped code goes with it: "Work +49 30 1234" leaves " 30 1234".
struct EraseCase {
    const char* input;
    const char* expected;
};

class EraseAreaTest : public ::testing::TestWithParam<EraseCase> {};

// The longest known code after the first plus wins: "+18765551234" loses 1876, not just 1, and
// leaves "5551234". If no longer code fits, a shorter one is used, so "+124" loses the 1 and
// leaves "24".
TEST_P(EraseAreaTest, StripsLongestCodeBeforeRest)
{
    std::string number = GetParam().input;
    CCountryCode::EraseArea(number);
    EXPECT_EQ(number, GetParam().expected) << "input: " << GetParam().input;
}

// A code is stripped only when something follows it. "+1242" therefore stays whole and does not
// fall back to the shorter 1, while "+12425" leaves "5". Digits must follow the plus directly, so
// a space, a letter or a second plus there leaves the input untouched.
INSTANTIATE_TEST_SUITE_P(Table, EraseAreaTest, ::testing::Values(
    EraseCase{"+8613812345678", "13812345678"},
    EraseCase{"+86 138 1234 5678", " 138 1234 5678"},
    EraseCase{"+18765551234", "5551234"},
    EraseCase{"+12125551234", "2125551234"},          // 1212 is no code: only the 1 goes
    EraseCase{"+1 876 5551234", " 876 5551234"},
    EraseCase{"+1-876-5551234", "-876-5551234"},
    EraseCase{"+44-20-7946-0958", "-20-7946-0958"},
    EraseCase{"Work +49 30 1234", " 30 1234"},
    EraseCase{"+86", "+86"},
    EraseCase{"+1", "+1"},
    EraseCase{"+1242", "+1242"},                      // ends with the longest code
    EraseCase{"+852", "+852"},
    EraseCase{"+865", "5"},
    EraseCase{"+12425", "5"},
    EraseCase{"+124", "24"},
    EraseCase{"+8 6123", "+8 6123"},                  // 8 alone is no code
    EraseCase{"+28123", "+28123"},
    EraseCase{"+800123456", "+800123456"},
    EraseCase{"+247123", "+247123"},
    EraseCase{"+0123", "+0123"},
    EraseCase{"+ 44123", "+ 44123"},
    EraseCase{"++44123", "++44123"},
    EraseCase{"+a44", "+a44"},
    EraseCase{"00441234", "00441234"},
    EraseCase{"441234", "441234"},
    EraseCase{"12+44x+86y", "x+86y"},                 // only the first plus is tried
    EraseCase{"john+44x@example.com", "x@example.com"},
    EraseCase{"", ""},
    EraseCase{"+16841234", "6841234"},                // 1684 is no code of the set
    EraseCase{"+6841234", "1234"}));

TEST(EraseArea, StopsAtEmbeddedZeroByte)
{
    // The explicit length of 9 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "12". The plus behind the zero byte must not be found.
    std::string number("12\0+44123", 9);
    CCountryCode::EraseArea(number);
    EXPECT_EQ(number, std::string("12\0+44123", 9));
}

TEST(EraseArea, KnowsExactlyTheTableCodes)
{
    // Rows may share a code, as the US rows do, so the set reduces the table to its distinct
    // codes, each with its leading plus.
    std::set<std::string> codes;
    for (const auto& row : g_CountryCode)
        codes.insert(row[2]);
    ASSERT_EQ(codes.size(), 229u);
    for (const auto& code : codes) {
        // The added x gives EraseArea something to leave behind, since a bare code stays as it is.
        // It also proves the longest match: taking only the 1 from "+1242x" would leave "242x".
        std::string probe = code + "x";
        CCountryCode::EraseArea(probe);
        EXPECT_EQ(probe, "x") << code;
    }
    // Every other code of up to four digits, where no shorter code applies,
    // stays: count the three-digit ones the set leaves out.
    int unknown = 0;
    for (int value = 100; value < 1000; ++value) {
        std::string code = "+" + std::to_string(value);
        // The substrings are the plus with one and with two digits. 124 is skipped because +1 is a
        // code and would be stripped; 281 is probed, as none of +2, +28 and +281 is one.
        if (codes.count(code) || codes.count(code.substr(0, 2)) || codes.count(code.substr(0, 3)))
            continue;
        std::string probe = code + "x";
        CCountryCode::EraseArea(probe);
        EXPECT_EQ(probe, code + "x");
        ++unknown;
    }
    // Without this check the test would also pass if the loop had skipped every value and probed
    // nothing.
    EXPECT_GT(unknown, 0);
}

// An empty expected text means that the lookup finds no row.
struct LookupCase {
    const char* input;  // nullptr stands for a null pointer
    const char* expected;
};

// The match is case-sensitive and needs two letters: "cn" and "C" find nothing. A longer input can
// still match by its start, as "USA" gives the +1 of US.
TEST(Country2Area, Table)
{
    const LookupCase cases[] = {
        {"CN", "+86"}, {"AD", "+376"}, {"AG", "+1268"}, {"US", "+1"}, {"CA", "+1"},
        {"USA", "+1"}, {"ZW", "+263"}, {"GG", "+1481"}, {"cn", ""}, {"C", ""},
        {"", ""}, {nullptr, ""}, {"ZZ", ""}, {"BV", ""}, {"\xE4\xB8", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCountryCode::Country2Area(c.input), c.expected) << (c.input ? c.input : "(null)");
}

// The first three characters decide, so "46001" answers like "460". Rows can share an MCC: 340
// gives +590 although the MQ row holds +596. The "---" of rows without an MCC must not work as a
// key.
TEST(MCC2Area, Table)
{
    const LookupCase cases[] = {
        {"460", "+86"}, {"461", "+86"}, {"46001", "+86"}, {"302", "+1"}, {"310", "+1"},
        {"316", "+1"}, {"340", "+590"}, {"425", "+972"}, {"213", "+376"}, {"648", "+263"},
        {"46", ""}, {"---", ""}, {"200", ""}, {"999", ""}, {"abc", ""}, {"", ""}, {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCountryCode::MCC2Area(c.input), c.expected) << (c.input ? c.input : "(null)");
}

TEST(CountryTable, ShapeAndOrder)
{
    EXPECT_EQ(g_CountryCode[0][1], "AD");
    EXPECT_EQ(g_CountryCode[0][0], "213");
    EXPECT_EQ(g_CountryCode[kCountryRows - 1][1], "ZW");
    EXPECT_EQ(g_CountryCode[kCountryRows - 1][0], "648");

    std::set<std::string> keys;
    int withoutMcc = 0;
    for (int i = 0; i < kCountryRows; ++i) {
        keys.insert(g_CountryCode[i][1]);
        if (g_CountryCode[i][0] == "---")
            ++withoutMcc;
        // Less-or-equal, because a key may fill several neighbouring rows.
        if (i > 0) {
            EXPECT_LE(g_CountryCode[i - 1][1], g_CountryCode[i][1]) << i;
        }
        for (int column = 0; column < kCountryColumns; ++column)
            EXPECT_FALSE(g_CountryCode[i][column].empty()) << i << "," << column;
    }
    // This counts distinct keys, not rows; repeated ones such as US and GB count once.
    EXPECT_EQ(keys.size(), 242u);
    EXPECT_EQ(withoutMcc, 19);

    int us = 0;
    while (g_CountryCode[us][1] != "US")
        ++us;
    // The US rows must be adjacent and ascending, from 310 at k = 0 to 316 at k = 6.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(g_CountryCode[us + k][0], std::to_string(310 + k));
        EXPECT_EQ(g_CountryCode[us + k][4], "United States");
    }
    int gb = 0;
    while (g_CountryCode[gb][1] != "GB")
        ++gb;
    // Only the key orders the table: within GB, 235 stands before 234.
    EXPECT_EQ(g_CountryCode[gb][0], "235");
    EXPECT_EQ(g_CountryCode[gb + 1][0], "234");
}

// The self-test writes into the current folder; run it inside a temporary one.
class SelfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old folder has to be saved before chdir, as TearDown needs it to get back.
        ASSERT_NE(getcwd(m_old, sizeof m_old), nullptr);
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time m_dir goes away.
    void TearDown() override { ASSERT_EQ(chdir(m_old), 0); }
    std::string read(const char* name) { return testsupport::readFile(m_dir.file(name)); }

    testsupport::TempDir m_dir;
    char m_old[4096] = {};
};

// One line per row whose own code differs from what its MCC looks up: the row, six dashes, then
// the looked-up code in quotes. The 19 rows without an MCC find nothing, and MQ and PS find
// another row's code, which makes 21 lines in table order.
const char kExpectedMcc[] =
    "{\"---\", \"AN\", \"+599\", \"荷属安的列斯\", \"Netherland Antilles\"}------\"\"\n"
    "{\"---\", \"AQ\", \"+672\", \"南极洲\", \"Antarctica\"}------\"\"\n"
    "{\"---\", \"AX\", \"+358\", \"奥兰群岛\", \"Aland Island\"}------\"\"\n"
    "{\"---\", \"BL\", \"+590\", \"圣巴泰勒米岛\", \"St. Barthelemy\"}------\"\"\n"
    "{\"---\", \"BQ\", \"+599\", \"荷兰加勒比区\", \"Caribbean Netherlands\"}------\"\"\n"
    "{\"---\", \"CC\", \"+672\", \"可可斯群岛\", \"Cocos Islands\"}------\"\"\n"
    "{\"---\", \"CX\", \"+672\", \"圣诞岛\", \"Christmas Island\"}------\"\"\n"
    "{\"---\", \"EH\", \"+210\", \"西撒哈拉\", \"Western Sahara\"}------\"\"\n"
    "{\"---\", \"GG\", \"+1481\", \"根西岛\", \"Guernsey\"}------\"\"\n"
    "{\"---\", \"IO\", \"+246\", \"英属印度洋领地\", \"British Indian Ocean Territory\"}------\"\"\n"
    "{\"---\", \"JE\", \"+44\", \"泽西岛\", \"Jersey\"}------\"\"\n"
    "{\"340\", \"MQ\", \"+596\", \"馬提尼克 (法國)\", \"Martinique\"}------\"+590\"\n"
    "{\"---\", \"NF\", \"+672\", \"诺福克岛\", \"Norfolk Island\"}------\"\"\n"
    "{\"---\", \"PN\", \"+64\", \"皮特凯恩群岛\", \"Pitcairn Islands\"}------\"\"\n"
    "{\"425\", \"PS\", \"+970\", \"巴勒斯坦\", \"Palestinian\"}------\"+972\"\n"
    "{\"---\", \"SH\", \"+290\", \"圣赫勒拿岛\", \"St. Helena\"}------\"\"\n"
    "{\"---\", \"SJ\", \"+47\", \"斯瓦尔巴群岛和扬马延岛\", \"Svalbard and Jan Mayen\"}------\"\"\n"
    "{\"---\", \"SS\", \"+211\", \"南苏丹\", \"South Sudan\"}------\"\"\n"
    "{\"---\", \"TK\", \"+690\", \"托克劳\", \"Tokelau\"}------\"\"\n"
    "{\"---\", \"TV\", \"+688\", \"图瓦卢\", \"Tuvalu\"}------\"\"\n"
    "{\"---\", \"YT\", \"+269\", \"马约特\", \"Mayotte Island\"}------\"\"\n";

TEST_F(SelfTest, WritesOnlyTheDisagreeingRows)
{
    // Old content must be gone after the run, which shows that the file is replaced. The second
    // run below checks the same for mcc.txt: appending would double its lines.
    ASSERT_TRUE(testsupport::writeFile(m_dir.file("country.txt"), "stale content\n"));
    test_country_code();
    EXPECT_EQ(read("country.txt"), "");
    EXPECT_EQ(read("area.txt"), "");
    EXPECT_EQ(read("mcc.txt"), kExpectedMcc);

    test_country_code();
    EXPECT_EQ(read("mcc.txt"), kExpectedMcc);
    EXPECT_EQ(read("country.txt"), "");
}

}  // namespace
