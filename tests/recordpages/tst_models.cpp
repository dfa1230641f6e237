// The chat and contact table models over recoverers whose records the tests
// write: the contact merge, chat naming, roles, check toggles.
#include "fakerecover.h"
#include "izelutil.h"
#include "qrecovermodel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The arguments of one contact record. A person is told by name and id together, and the value is
// either a phone number or an e-mail address.
struct Value {
    const char* name;
    const char* id;
    const char* value;
};

// One number but a list of addresses: a merged row shows the phone that came last and collects the
// e-mail addresses in the order they came.
struct ShownRow {
    QString number;
    QStringList emails;
};

// The order of the values matters, because they are merged one after another as they were added.
struct MergeCase {
    const char* title;
    std::vector<Value> values;
    std::vector<ShownRow> rows;
};

// The models share the contact lists of a process-wide object, so these are cleared before and
// after each test; otherwise contacts of one test could name the chats of another.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { clearLists(); }
    void TearDown() override { clearLists(); }
    static void clearLists()
    {
        QIZelUtil::Instance()->m_contactNames.clear();
        QIZelUtil::Instance()->m_contactPhones.clear();
    }
    // Reads what the model shows and not the records, so the merge can be checked apart from the
    // data beneath it.
    static std::vector<ShownRow> shown(const QBaseRecoverModel& model)
    {
        std::vector<ShownRow> rows;
        for (int r = 0; r < model.getItemCount(); ++r)
            rows.push_back({model.shownNumber(r), model.shownEmails(r)});
        return rows;
    }
};

void expectRows(const std::vector<ShownRow>& got, const std::vector<ShownRow>& want, const char* title)
{
    // Stops this helper before an index can run past the shorter list. It does not stop the
    // caller, so the remaining cases still run.
    ASSERT_EQ(got.size(), want.size()) << title;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].number, want[i].number) << title << " row " << i;
        EXPECT_EQ(got[i].emails, want[i].emails) << title << " row " << i;
    }
}

TEST_F(ModelTest, MergesTheValuesOfOnePerson)
{
    // Rows are searched from the top, and the first one with the same value or the same person
    // decides. If it has the value, a new row is made: Ann's second "111" gives two rows. If it is
    // only the same person, the value joins it. With Ann 111 and Bob 222 shown, Bob's 111 meets
    // Ann's row first and becomes a third row; with Bob on top it meets Bob's row and replaces
    // 222, leaving 111 and 111.
    const std::vector<MergeCase> cases = {
        {"phone then e-mail", {{"Ann", "1", "111"}, {"Ann", "1", "a@x.org"}}, {{"111", {"a@x.org"}}}},
        {"e-mail then phone", {{"Ann", "1", "a@x.org"}, {"Ann", "1", "111"}}, {{"111", {"a@x.org"}}}},
        {"two phones", {{"Ann", "1", "111"}, {"Ann", "1", "222"}}, {{"222", {}}}},
        {"equal values", {{"Ann", "1", "111"}, {"Ann", "1", "111"}}, {{"111", {}}, {"111", {}}}},
        {"same name, another id", {{"Ann", "1", "111"}, {"Ann", "2", "222"}}, {{"111", {}}, {"222", {}}}},
        {"e-mail only", {{"Ann", "1", "a@x.org"}, {"Ann", "1", "b@x.org"}}, {{"", {"a@x.org", "b@x.org"}}}},
        {"an earlier row with the value wins",
         {{"Ann", "1", "111"}, {"Bob", "2", "222"}, {"Bob", "2", "111"}},
         {{"111", {}}, {"222", {}}, {"111", {}}}},
        {"the person's row comes first",
         {{"Bob", "2", "222"}, {"Ann", "1", "111"}, {"Bob", "2", "111"}},
         {{"111", {}}, {"111", {}}}},
        {"a merged e-mail row takes a phone later",
         {{"Ann", "1", "a@x.org"}, {"Ann", "1", "b@x.org"}, {"Ann", "1", "333"}},
         {{"333", {"a@x.org", "b@x.org"}}}},
    };
    for (const MergeCase& c : cases) {
        // Declared before the model, which is given its address, so the records outlive the model
        // in each round.
        FakeContacts recover;
        for (const Value& v : c.values)
            recover.add(contact(v.name, v.id, v.value));
        QContactModel model;
        model.setRecovery(&recover);
        expectRows(shown(model), c.rows, c.title);
        // The records keep their own values: the export writes each once.
        unsigned long long i = 0;
        // Merging must not write into the records. In "two phones" the row shows 222, yet the
        // first record still has to say 111.
        for (const Value& v : c.values)
            EXPECT_EQ(AsContact(recover.GetItem(i++))->displayNumber, v.value) << c.title;
        // A second refresh reuses the merge: no new row, no repeated e-mail.
        model.refresh();
        expectRows(shown(model), c.rows, c.title);
        // The fixture clears only around the whole test, while nearly all cases use the same Ann
        // with id 1, so the lists are emptied between them too.
        clearLists();
    }
}

TEST_F(ModelTest, DeletedOnlyShowsTheCarvedRows)
{
    FakeContacts recover;
    recover.add(contact("Ann", "1", "111"));
    recover.add(contact("Bob", "", "222", true));
    recover.add(contact("Cy", "3", "333"));
    recover.add(contact("Di", "", "444", true));
    QContactModel model;
    model.setRecovery(&recover);
    // Attached after the records were set, so the reset caused by setRecovery is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setShowOnlyDeleted(true);
    // Setting the same value again must not reset the view, so the count stays at 1.
    model.setShowOnlyDeleted(true);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.getItemCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Bob");
    // Row 1 of the filtered view is the fourth record, so row numbers follow the shown rows and
    // not the positions in the recoverer.
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "444");
    // Counts the records that are not deleted even while the filter hides them.
    EXPECT_EQ(model.getNotDeletedItemsize(), 2);
    model.setShowOnlyDeleted(false);
    EXPECT_EQ(model.getItemCount(), 4);
}

TEST_F(ModelTest, NoRecordsNoRowsAndTheListsStayEmpty)
{
    FakeContacts recover;
    QContactModel model;
    // A model without a recoverer must answer as an empty one.
    EXPECT_EQ(model.rowCount(), 0);
    model.setRecovery(&recover);
    EXPECT_EQ(model.rowCount(), 0);
    // A row outside the model gives a null pointer, which callers have to expect.
    EXPECT_EQ(model.getItemData(0), nullptr);
    EXPECT_TRUE(QIZelUtil::Instance()->m_contactNames.isEmpty());
}

TEST_F(ModelTest, ChatsAreNamedByContactNumbersOfElevenCharactersOrMore)
{
    FakeContacts contacts;
    contacts.add(contact("Ten", "1", "3800138000"));      // 10 characters: never
    contacts.add(contact("Anna", "2", "13800138000"));    // 11
    contacts.add(contact("Later", "3", "8613800138000")); // also matches, listed later
    QContactModel contactModel;
    // Has to come before the chat model is filled, because this puts the contacts into the shared
    // lists in which chats look up their names.
    contactModel.setRecovery(&contacts);

    FakeChats chats;
    // add returns the stored record, so the test sees a name that the chat model writes into it.
    CWhatsappChunk* unnamed = chats.add(chat("", "8613800138000@s.whatsapp.net"));
    CWhatsappChunk* named = chats.add(chat("Kept", "8613800138000@s.whatsapp.net"));
    CWhatsappChunk* shortOnly = chats.add(chat("", "3800138000@s.whatsapp.net"));
    QWhatsappModel chatModel;
    chatModel.setRecovery(&chats);
    // Anna's 13800138000 is only a part of the address 8613800138000, but that is enough, and the
    // first match in the list wins over Later, whose number fits in full. A chat with a name of
    // its own is not renamed.
    EXPECT_EQ(unnamed->name, "Anna");
    EXPECT_EQ(named->name, "Kept");
    // The ten digits of Ten equal this address, yet ten characters are too few for a match.
    EXPECT_EQ(shortOnly->name, "");
    EXPECT_EQ(chatModel.data(chatModel.index(0, 0)).toString(), "Anna");
    EXPECT_EQ(chatModel.data(chatModel.index(0, 1)).toString(), "8613800138000@s.whatsapp.net");
}

TEST_F(ModelTest, AnUnnamedChatTakesTheNameOfANamedChatWithItsAddress)
{
    FakeChats chats;
    // Added before the chat that has the name, so the search has to cover the whole list and not
    // only the earlier rows.
    CWhatsappChunk* carved = chats.add(chat("", "4915112345678@s.whatsapp.net"));
    carved->deleted = true;
    chats.add(chat("Jonas", "4915112345678@s.whatsapp.net"));
    CWhatsappChunk* stranger = chats.add(chat("", "4915199999999@s.whatsapp.net"));
    CWhatsappChunk* noAddress = chats.add(chat("", ""));
    // Shares the empty address with the chat above it. Were empty addresses compared like others,
    // that chat would be called "Nobody".
    chats.add(chat("Nobody", ""));
    QWhatsappModel chatModel;
    chatModel.setRecovery(&chats);
    EXPECT_EQ(carved->name, "Jonas");
    EXPECT_EQ(stranger->name, "");
    EXPECT_EQ(noAddress->name, "") << "an empty address names nothing";
}

TEST_F(ModelTest, ContactsThatComeLaterNameChatsOnTheNextRefresh)
{
    FakeChats chats;
    CWhatsappChunk* unnamed = chats.add(chat("", "8613800138000@s.whatsapp.net"));
    QWhatsappModel chatModel;
    chatModel.setRecovery(&chats);
    EXPECT_EQ(unnamed->name, "");
    FakeContacts contacts;
    contacts.add(contact("Anna", "2", "8613800138000"));
    QContactModel contactModel;
    contactModel.setRecovery(&contacts);
    // Filling the contact model changes the shared lists but does not tell the chat model, so
    // chats get their names only when it is refreshed.
    chatModel.refresh();
    EXPECT_EQ(unnamed->name, "Anna");
}

TEST_F(ModelTest, RolesPaintDeletedRowsRedOnAlternatingBackgrounds)
{
    FakeChats chats;
    chats.add(chat("Live", "1@s"));
    chats.add(chat("Carved", "2@s", true));
    QWhatsappModel model;
    model.setRecovery(&chats);
    // Even rows are grey and odd rows white. The background follows the row number, while the red
    // text follows the deleted flag.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(233, 233, 233));
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // Only column 0 carries a check box. Column 1 gives an invalid value for this role, which
    // makes a view draw none.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.data(model.index(2, 0)).isValid());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Account");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_EQ(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable, Qt::NoItemFlags);
    // A cell has no children. Qt expects a flat model to report 0 rows and 0 columns under a valid
    // index.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);

    // The headers work without a recoverer. A width of 0 in the size hint leaves only the height
    // of 20 as a demand.
    QContactModel contacts;
    EXPECT_EQ(contacts.headerData(1, Qt::Horizontal).toString(), "Phone Number");
    EXPECT_EQ(contacts.headerData(0, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(0, 20));
}

TEST_F(ModelTest, SetDataTogglesTheCheckOfColumnZeroOnly)
{
    FakeChats chats;
    CWhatsappChunk* record = chats.add(chat("A", "1@s"));
    QWhatsappModel model;
    model.setRecovery(&chats);
    QSignalSpy checks(&model, &QBaseRecoverModel::itemCehckChange);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Another role or another column is answered with true although nothing changes, so the return
    // value does not show that a check was toggled.
    EXPECT_TRUE(model.setData(model.index(0, 0), "x", Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(record->checked);
    EXPECT_EQ(checks.count(), 0);

    // The check is flipped whatever is passed: Unchecked is given here and the record ends up
    // checked.
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));  // value not read
    EXPECT_TRUE(record->checked);
    ASSERT_EQ(checks.count(), 1);
    // The signal carries the new state of the record.
    EXPECT_TRUE(checks.at(0).at(0).toBool());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    EXPECT_FALSE(model.setData(QModelIndex(), Qt::Checked, Qt::CheckStateRole));
}

// The row stands for two records, and both have to follow its check box, since the records keep
// their separate values.
TEST_F(ModelTest, TickingAMergedRowTicksEveryRecordInIt)
{
    FakeContacts recover;
    CContactChunk* phone = recover.add(contact("Ann", "1", "111"));
    CContactChunk* mail = recover.add(contact("Ann", "1", "a@x.org"));
    QContactModel model;
    model.setRecovery(&recover);
    QSignalSpy checks(&model, &QBaseRecoverModel::itemCehckChange);
    ASSERT_EQ(model.getItemCount(), 1);
    // An empty value is enough, because setData only toggles.
    model.setData(model.index(0, 0), QVariant(), Qt::CheckStateRole);
    EXPECT_TRUE(phone->checked);
    EXPECT_TRUE(mail->checked);
    EXPECT_EQ(checks.count(), 2);  // one count moves per record
    model.setData(model.index(0, 0), QVariant(), Qt::CheckStateRole);
    EXPECT_FALSE(phone->checked);
    EXPECT_FALSE(mail->checked);
    EXPECT_EQ(checks.count(), 4);
}

TEST_F(ModelTest, BothModelsPassTheItemModelTester)
{
    FakeContacts contacts;
    contacts.add(contact("Ann", "1", "111"));
    contacts.add(contact("Ann", "1", "a@x.org"));
    contacts.add(contact("Bob", "", "222", true));
    QContactModel contactModel;
    // Attached before the records are set, so the tester also follows the resets from filling and
    // filtering. In Fatal mode the first broken rule ends the program.
    QAbstractItemModelTester contactTester(&contactModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    contactModel.setRecovery(&contacts);
    contactModel.setShowOnlyDeleted(true);
    contactModel.setShowOnlyDeleted(false);
    contactModel.setData(contactModel.index(0, 0), QVariant(), Qt::CheckStateRole);

    FakeChats chats;
    chats.add(chat("A", "1@s"));
    chats.add(chat("", "2@s", true));
    QWhatsappModel chatModel;
    QAbstractItemModelTester chatTester(&chatModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
    chatModel.setRecovery(&chats);
    chatModel.refresh();
    chatModel.setData(chatModel.index(1, 0), QVariant(), Qt::CheckStateRole);
    // Emptying the recoverer does not itself reach the model; rebuild has to follow before rows
    // are read again.
    chats.clear();
    chatModel.rebuild();
    EXPECT_EQ(chatModel.rowCount(), 0);
}

// An address book of 20,000 values (5,000 people with two phones and two
// e-mail addresses each) merges into one row per person.
TEST_F(ModelTest, TwentyThousandValuesMerge)
{
    FakeContacts recover;
    // Four values for each of 5,000 people. The values of a person follow each other, alternating
    // phone and e-mail.
    for (int p = 0; p < 5000; ++p) {
        const std::string name = "Person " + std::to_string(p);
        const std::string id = std::to_string(p);
        // Adding 1000000 keeps the number at seven digits, so person 0 and person 4999 get phones
        // of equal length and no two people share one.
        recover.add(contact(name, id, "+1555" + std::to_string(1000000 + p)));
        recover.add(contact(name, id, "p" + id + "@home.example"));
        recover.add(contact(name, id, "+1666" + std::to_string(1000000 + p)));
        recover.add(contact(name, id, "p" + id + "@work.example"));
    }
    QContactModel model;
    model.setRecovery(&recover);
    ASSERT_EQ(model.getItemCount(), 5000);
    // The last person was given +15551004999 and then +16661004999; the later phone is the one
    // shown.
    EXPECT_EQ(model.shownNumber(4999), "+16661004999");
    EXPECT_EQ(model.shownEmails(4999), QStringList({"p4999@home.example", "p4999@work.example"}));
    // The shared list has one entry per merged person and not one per value.
    EXPECT_EQ(QIZelUtil::Instance()->m_contactPhones.size(), 5000);
}

}  // namespace
