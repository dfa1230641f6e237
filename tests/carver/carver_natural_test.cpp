// Chat databases written with natural values (change counters, sort numbers,
// dates and texts as the app leaves them, three page sizes, deletes in a
// block or scattered): for every deleted row, is its text still in the file,
// and did the carver bring it back with text, address, date and push name
// right?

#include "naturalscore.h"
#include "testsupport.h"
#include "backupnames.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace carvertest;

namespace {

struct NaturalCase {
    int pageSize;
    fixtures::Deletes deletes;
};

class NaturalChatDatabase : public ::testing::TestWithParam<NaturalCase> {};

TEST_P(NaturalChatDatabase, DeletedRowsComeBackFullyRight)
{
    const NaturalCase& c = GetParam();
    testsupport::TempDir dir;
    fixtures::NaturalChatOptions options;
    options.pageSize = c.pageSize;
    options.deletes = c.deletes;
    fixtures::NaturalChatDb written;
    std::string error;
    ASSERT_TRUE(writeNaturalBackup(dir.path(), options, &written, &error)) << error;

    // The database is written with the page size asked for (bytes 16-17 of
    // its header, 1 standing for 65536).
    std::ifstream file(dir.path() + "/" + backupnames::WHATSAPP_CHATS, std::ios::binary);
    unsigned char header[18] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const int pageSize = header[16] << 8 | header[17];
    EXPECT_EQ(pageSize == 1 ? 65536 : pageSize, c.pageSize);

    const NaturalScore s = scoreNaturalCarving(dir.path(), written);
    std::printf("page %d %s: deleted %d, surviving %d, fully right %d (%.3f), records %d, junk chats %d\n",
                c.pageSize, c.deletes == fixtures::Deletes::Block ? "block" : "scattered", s.deleted,
                s.surviving, s.fullyRight, s.ratio(), s.records, s.junkChats);
    EXPECT_GT(s.surviving, s.deleted / 2);
    EXPECT_GE(s.ratio(), 0.95);
    EXPECT_EQ(s.junkChats, 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, NaturalChatDatabase, ::testing::Values(
    NaturalCase{1024, fixtures::Deletes::Scattered}, NaturalCase{1024, fixtures::Deletes::Block},
    NaturalCase{4096, fixtures::Deletes::Scattered}, NaturalCase{4096, fixtures::Deletes::Block},
    NaturalCase{65536, fixtures::Deletes::Scattered}, NaturalCase{65536, fixtures::Deletes::Block}));

}  // namespace
