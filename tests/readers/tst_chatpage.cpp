// The chat page over the chat reader and the real carver: a chat of
// thousands of messages (growth reported in batches), a small one and a
// deleted one, listed right when the run has ended.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>

#include "SingleAnalysis.h"
#include "backupfixture.h"
#include "backupnames.h"
#include "guitest.h"
#include "qpagedflowviewerwidget.h"
#include "qpagedlistview.h"
#include "testsupport.h"

using guitest::clickRow;
using guitest::column;

namespace {

const char kTalkative[] = "8613800138000@s.whatsapp.net";
const char kQuiet[] = "4915112345678@s.whatsapp.net";
const char kGone[] = "5511987654321@s.whatsapp.net";

fixtures::Chat chatOf(const char* jid, const char* name, int messages, int64_t from)
{
    fixtures::Chat chat;
    chat.partnerJid = jid;
    chat.partnerName = name;
    for (int i = 0; i < messages; ++i) {
        fixtures::Message m;
        m.fromMe = i % 3 == 0;
        m.text = std::string(name) + " says " + std::to_string(i);
        m.unixTime = from + i;
        chat.messages.push_back(m);
    }
    return chat;
}

int messagesShownFor(QWhatsappPagedView& page, int row)
{
    clickRow(page.m_table, row);
    return page.flowViewer()->GetItemCount();
}

TEST(ChatPage, ListIsRightAtTheEndOfARunWithBatchedGrowth)
{
    testsupport::TempDir dir;
    fixtures::Backup backup;
    backup.writeMedia = false;
    fixtures::Chat gone = chatOf(kGone, "Gone", 2, 1400100000);
    gone.deleted = true;
    backup.chats = {chatOf(kTalkative, "Talkative", 2500, 1400000000), chatOf(kQuiet, "Quiet", 3, 1400090000),
                    gone};
    std::string folder, error;
    ASSERT_TRUE(fixtures::writeBackup(dir.path(), backup, &folder, &error)) << error;
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->DoFreeAnalysis();
    store->SetBackup(folder.c_str(), backup.info.productVersion.c_str());
    ASSERT_TRUE(store->DoAnalysis());
    ASSERT_GT(store->GetWhatsCount(), 2500);  // the carver finds the live rows as well

    QWhatsappPagedView page;
    page.resize(900, 500);
    page.show();
    ASSERT_TRUE(page.Reset((folder + backupnames::WHATSAPP_CHATS).c_str()));
    page.Refresh();
    ASSERT_TRUE(testsupport::waitFor([&] { return !page.IsRunning(); }, 60000));

    // The two live chats, then the deleted one alone: the carved copies of
    // live messages make no rows of their own.
    const QStringList accounts = column(page.m_table, 1);
    ASSERT_EQ(accounts, (QStringList{kTalkative, kQuiet, kGone}));
    EXPECT_EQ(column(page.m_table, 0).mid(0, 2), (QStringList{"Talkative", "Quiet"}));
    EXPECT_EQ(messagesShownFor(page, 0), 2500);
    EXPECT_EQ(messagesShownFor(page, 1), 3);
    EXPECT_EQ(messagesShownFor(page, 2), 2);
    store->DoFreeAnalysis();
}

}  // namespace
