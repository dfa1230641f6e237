// The export flow of the record pages: the save dialog answered as a user
// would, the files read back by outside readers, the chat media copied
// beside the export, the folder opened.
#include "pagetest.h"

#include "backupfixture.h"
#include "contactinfowidget.h"
#include "exporttest.h"
#include "guitest.h"
#include "messagedialog.h"
#include "qcheckheaderview.h"
#include "qmessagedlg.h"
#include "qpagedlistview.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using pagetest::SampleBackup;

namespace {

// The same text is expected for a page with no rows and for a page whose rows are all unchecked,
// so it is compared whole.
const QString kNothingChecked = "No data to recover! Please select the item(s) you want to recover!";

// The save dialog's filter of a format.
QString filterOf(const QString& format)
{
    // The first word is not always the extension: xls gives "excel files (*.xls)" and txt gives
    // "text files (*.txt)". exportTo selects the filter by this exact string, so it has to match
    // the one the page offers.
    const QMap<QString, QString> kinds = {{"xls", "excel"}, {"xml", "xml"}, {"txt", "text"}, {"vcf", "vcf"}};
    return QString("%1 files (*.%2)").arg(kinds.value(format), format);
}

// What one call of Recovery showed and did. An empty list means that nothing of that kind
// happened, so tests can check for silence as well as for messages.
struct ExportRun {
    // Stays false when the page refuses with a message before it asks for a file name.
    bool fileDialog = false;
    QStringList filters;
    QStringList messages;
    QStringList questions;  // whether to replace a file
    QList<QUrl> urls;
};

// Runs the page's export. The save dialog gets path and, when given, the
// filter; whileOpen runs before it is accepted. Every message is recorded
// and closed; a question whether to replace a file is answered replace.
// With noOpener the desktop has no program to open the folder.
ExportRun exportTo(QBasePagedView& page, const QString& path, const QString& filter = QString(),
                   const std::function<void()>& whileOpen = nullptr, bool replace = false, bool noOpener = false)
{
    // The locals below are captured by reference in the handlers, so they are declared before them
    // and live until Recovery has returned.
    ExportRun run;
    guitest::UrlRecorder urls;
    // Lives as long as the call, so it is in force when Recovery comes to open the folder. Without
    // noOpener the pointer is null and nothing is refused.
    std::unique_ptr<guitest::UrlRefuser> refuser(noOpener ? new guitest::UrlRefuser : nullptr);
    // Keeps the closers made inside the handlers alive after the handler that made them has
    // returned.
    std::vector<std::unique_ptr<guitest::ModalCloser>> after;
    // Declared as a std::function because the handler hands itself on to the next closer; a lambda
    // held by auto could not name itself in its own initializer.
    std::function<void(QDialog*)> answer = [&](QDialog* dialog) {
        if (MessageDialog* message = qobject_cast<MessageDialog*>(dialog))
            run.messages << message->m_labMeg->text();
        // Armed before this dialog is closed, because closing it lets Recovery go on, and Recovery
        // may then show a further dialog. A chain such as a replace question followed by a message
        // is answered to its end.
        after.push_back(std::make_unique<guitest::ModalCloser>(nullptr, answer));
        QMessageDlg* question = qobject_cast<QMessageDlg*>(dialog);
        if (question) {
            run.questions << question->Message();
            (replace ? question->okButton() : question->cancelButton())->click();
        } else {
            dialog->reject();
        }
    };
    // The first dialog is either the save dialog or a message that comes instead of it. A message
    // goes to the common handler and leaves fileDialog false.
    guitest::ModalCloser first(nullptr, [&](QDialog* dialog) {
        QFileDialog* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            answer(dialog);
            return;
        }
        run.fileDialog = true;
        run.filters = files->nameFilters();
        // At this point the page has passed the checks it makes before the dialog but has no
        // answer yet, so a state changed here tests what it checks afterwards.
        if (whileOpen)
            whileOpen();
        if (!filter.isEmpty()) {
            // As the dialog does when the user picks a filter.
            files->selectNameFilter(filter);
            // selectNameFilter changes the selection without this signal, so code connected to
            // filterSelected would not hear of the choice if it were not emitted here.
            emit files->filterSelected(filter);
        }
        files->selectFile(path);
        // Has to be in place before accept, since the replace question and the messages about the
        // save come after it.
        after.push_back(std::make_unique<guitest::ModalCloser>(nullptr, answer));
        dialog->accept();  // QFileDialog's own accept, through the public base
    });
    // Returns once its dialogs have been answered, so the messages, questions and opened addresses
    // are complete when they are read below.
    page.Recovery();
    run.urls = urls.urls();
    return run;
}

// The writer that wrote a file, told by its first bytes.
QString formatOf(const QString& path)
{
    // For a file that none of the writers made, the tests expect its old content back, so one
    // comparison tells a new file from a kept one.
    return QString::fromStdString(testsupport::writerOf(path.toStdString()));
}

// The cell texts of the first sheet. Counting in the list compares whole cells, so a value joined
// with another in one cell would count as 0.
QStringList xlsTexts(const QString& path)
{
    QStringList texts;
    // The reader gives an array of sheets, and the third item of a cell is its text. Absent keys
    // and indexes give undefined values in Qt, so a failed read ends as an empty list.
    const QJsonDocument doc = exporttest::readWith("xls", path.toStdString());
    for (const QJsonValue& cell : doc.array().at(0).toObject().value("cells").toArray())
        texts << cell.toArray().at(2).toString();
    return texts;
}

// Collects attribute values depth first, a node's own before those of its children. Text between
// tags is not collected.
QStringList xmlTexts(const QJsonObject& node)
{
    QStringList texts;
    for (const QJsonValue& attr : node.value("attrs").toArray())
        texts << attr.toArray().at(1).toString();
    for (const QJsonValue& child : node.value("children").toArray())
        texts << xmlTexts(child.toObject());
    return texts;
}

// Hidden files are included so that a leftover dot file also breaks an exact comparison.
// Subfolders are left out, which keeps the media and photo folders from counting, and a missing
// folder gives an empty list.
QStringList files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Google Test builds a new fixture for each test, so a test starts with its own backup and an
// output folder without files.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a page reads contacts, so that the photos land in the temporary folder. They
        // go into a subfolder, which files() does not list.
        setContactPhotoFolder(m_out.qpath() + "/photos");
        ASSERT_TRUE(m_backup.ok());
    }
    // The photo folder is a setting outside the fixture and would otherwise still point into the
    // temporary folder of a finished test. This runs after a failed test too.
    void TearDown() override { setContactPhotoFolder(QString()); }
    QString out(const QString& name) const { return m_out.qpath() + "/" + name; }
    // A click toggles, so the page must not be fully checked already; a second call would clear
    // the checks again.
    static void checkAll(QListPagedView& page) { page.header()->checkBox()->click(); }
    // The relative paths of the chat's attachments that are in the backup.
    std::vector<std::string> mediaOf(QWhatsappPagedView& page, const QString& chat) const
    {
        // Rows are found by the chat name in column 0. The result keeps the order of the messages
        // and would list an attachment twice if two messages named it.
        std::vector<std::string> paths;
        QAbstractItemModel* model = page.m_table->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() != chat)
                continue;
            // The cast holds only while the table shows one of the record models directly; a proxy
            // model in between would break it.
            for (const CMessageContext& m : AsWhatsapp(static_cast<QBaseRecoverModel*>(model)->getItemData(r))->messages) {
                const std::string file = m_backup.folder() + fixtures::mediaFileName(m.displayText);
                // The slash sorts out plain messages, and the file test drops texts that merely
                // contain one, as well as attachments missing from the backup. The folder is
                // joined without a separator, so it has to end in one.
                if (m.displayText.find('/') != std::string::npos && QFileInfo(QString::fromStdString(file)).isFile())
                    paths.push_back(m.displayText);
            }
        }
        return paths;
    }
    // These are names without a suffix. The exported copies have one, so they are compared by
    // their base names.
    QStringList hashedNames(const std::vector<std::string>& paths) const
    {
        QStringList names;
        for (const std::string& path : paths)
            names << QString::fromStdString(fixtures::mediaFileName(path));
        return names;
    }

    SampleBackup m_backup;
    testsupport::TempDir m_out;
};

// Two ways to have nothing checked: a page that never ran, and a page full of chats of which none
// is ticked. In both the message must come before the save dialog.
TEST_F(ExportTest, NothingCheckedGivesTheMessageOnly)
{
    QWhatsappPagedView empty;
    ExportRun run = exportTo(empty, out("none.xls"));
    EXPECT_EQ(run.messages, QStringList({kNothingChecked}));
    EXPECT_FALSE(run.fileDialog);

    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    run = exportTo(page, out("none.xls"));
    EXPECT_EQ(run.messages, QStringList({kNothingChecked}));
    EXPECT_FALSE(run.fileDialog);
    EXPECT_TRUE(run.urls.isEmpty());
    EXPECT_TRUE(files(m_out.qpath()).isEmpty());
}

TEST_F(ExportTest, ACancelledDialogWritesAndOpensNothing)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    guitest::UrlRecorder urls;
    // exportTo accepts the save dialog, so it cannot be used here. A closer without a handler
    // stands for the user who cancels.
    guitest::ModalCloser cancel;
    page.Recovery();
    EXPECT_TRUE(cancel.seen());
    EXPECT_EQ(cancel.title(), "Save File");
    EXPECT_TRUE(urls.urls().isEmpty());
    EXPECT_TRUE(files(m_out.qpath()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out("Corvane Chatmend Media")));
}

// One page exports four times into the same folder, so the checks have to survive an export and no
// format may disturb the files of another.
TEST_F(ExportTest, ContactsInEveryFormatWriteEachValueOnce)
{
    QContactPagedView page;
    ASSERT_TRUE(pagetest::runContacts(page, m_backup));
    checkAll(page);
    const QStringList formats = {"xls", "xml", "txt", "vcf"};
    for (const QString& format : formats) {
        const QString path = out("contacts." + format);
        ExportRun run = exportTo(page, path, filterOf(format));
        // Contacts are offered vcf besides the three formats that chats have.
        EXPECT_EQ(run.filters.size(), 4);
        EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(";").toStdString();
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        // Stops here when nothing was opened, as the next line reads the first entry. The address
        // is the folder with its closing slash and not the file.
        ASSERT_EQ(run.urls.size(), 1);
        EXPECT_EQ(run.urls[0], QUrl::fromLocalFile(m_out.qpath() + "/"));
    }
    // Jonas has two phones and two e-mail addresses: each is written once.
    const QStringList xls = xlsTexts(out("contacts.xls"));
    // One cell equal to the value is expected: 0 would mean that it was lost or joined with
    // another, 2 that a merged row had been written again.
    EXPECT_EQ(xls.count("401234567"), 1);
    EXPECT_EQ(xls.count("15112345678"), 1);
    EXPECT_EQ(xls.count("jonas@example.de"), 1);
    EXPECT_EQ(xls.count("j.mueller@example.org"), 1);
    // Exit status 0 means that an outside parser accepted the file as well-formed.
    EXPECT_EQ(exporttest::xmllint(out("contacts.xml").toStdString()), 0);
    const QStringList xml = xmlTexts(exporttest::readWith("xml", out("contacts.xml").toStdString()).object());
    EXPECT_EQ(xml.count("jonas@example.de"), 1);
    const std::string text = testsupport::readFile(out("contacts.txt").toStdString());
    EXPECT_NE(text.find("Name: Anna Berg; "), std::string::npos);
    const QJsonArray cards = exporttest::readWith("vcf", out("contacts.vcf").toStdString()).array();
    QStringList names;
    for (const QJsonValue& card : cards)
        names << card.toObject().value("fn").toString();
    // Each value makes a card of its own, so two phones and two e-mail addresses give four cards
    // with the same name.
    EXPECT_EQ(names.count("Jonas M\u00fcller"), 4);
    // Contacts have no media: only the four files and the photo cache.
    EXPECT_FALSE(QFileInfo::exists(out("Corvane Chatmend Media")));
}

TEST_F(ExportTest, ChatsInEveryFormatWithTheirMediaCopiedOnce)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    const QString media = out("Corvane Chatmend Media");
    const QStringList formats = {"xls", "xml", "txt"};
    // Taken from the page and not from the export. The chats are all exported, yet the folder may
    // hold no more than the attachments of this one; the count of 3 keeps the comparison from
    // passing on two empty lists.
    QStringList expected = hashedNames(mediaOf(page, "Li Wei"));
    ASSERT_EQ(expected.size(), 3);
    // Invalid in the first round, when there is no earlier copy to compare with.
    QDateTime firstCopy;
    for (const QString& format : formats) {
        const QString path = out("chats." + format);
        ExportRun run = exportTo(page, path, filterOf(format));
        EXPECT_EQ(run.filters.size(), 3);
        EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(";").toStdString();
        ASSERT_TRUE(QFileInfo(path).isFile());
        ASSERT_EQ(run.urls.size(), 1);
        // Each attachment once, named by its hash and suffix; later exports
        // leave the earlier copies alone.
        QStringList stems;
        // Cuts the last suffix only, so "name.jpg" becomes "name", while a needless second copy
        // "name (1).jpg" would show up as an extra stem.
        for (const QString& file : files(media))
            stems << QFileInfo(file).completeBaseName();
        stems.sort();
        expected.sort();
        EXPECT_EQ(stems, expected) << files(media).join(",").toStdString();
        // The listing is sorted and its content was just compared, so the first entry is the same
        // file in each round. An unchanged time shows that it was not written again.
        const QDateTime modified = QFileInfo(media + "/" + files(media).first()).lastModified();
        if (firstCopy.isValid()) {
            EXPECT_EQ(modified, firstCopy);
        }
        firstCopy = modified;
    }
    // The base names would also match copies without a suffix, so that is checked on its own.
    for (const QString& file : files(media))
        EXPECT_FALSE(QFileInfo(file).suffix().isEmpty()) << file.toStdString();
    // The whole listing is compared, so a temporary file left behind fails the test. The media
    // folder is not a file and does not appear.
    EXPECT_EQ(files(m_out.qpath()), QStringList({"chats.txt", "chats.xls", "chats.xml"}));
    EXPECT_EQ(exporttest::xmllint(out("chats.xml").toStdString()), 0);
    EXPECT_TRUE(xlsTexts(out("chats.xls")).contains("Are you coming to the dinner on Friday?"));
}

TEST_F(ExportTest, AnotherFileUnderAnAttachmentsNameIsKept)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    const QString media = out("Corvane Chatmend Media");
    ASSERT_TRUE(QDir().mkpath(media));
    const std::string photo = mediaOf(page, "Li Wei").at(0);
    // The occupied name below is built with ".jpg", so the test holds only if the first attachment
    // really has that suffix.
    ASSERT_EQ(QFileInfo(QString::fromStdString(photo)).suffix(), "jpg");
    // Exactly the name the export would give its copy of this photo, but with other content, so it
    // cannot be taken for an earlier copy.
    const QString taken = media + "/" + QString::fromStdString(fixtures::mediaFileName(photo)) + ".jpg";
    ASSERT_TRUE(testsupport::writeFile(taken.toStdString(), "someone else's file"));
    exportTo(page, out("chats.txt"), filterOf("txt"));
    EXPECT_EQ(testsupport::readFile(taken.toStdString()), "someone else's file");
    // "name.jpg" is taken, so the copy becomes "name (1).jpg"; the number goes before the suffix
    // and the file keeps its type.
    const QString numbered = QFileInfo(taken).completeBaseName() + " (1).jpg";
    EXPECT_TRUE(files(media).contains(numbered)) << files(media).join(",").toStdString();
    // The file that was there plus the three attachments.
    EXPECT_EQ(files(media).size(), 4);
}

TEST_F(ExportTest, AFailedSaveNamesTheFileAndOpensNothing)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    std::vector<QString> targets;
    // A folder that cannot be made (a file is in its place) fails for root too.
    ASSERT_TRUE(testsupport::writeFile(out("blocker").toStdString(), "x"));
    targets.push_back(out("blocker/chats.xls"));
    // Root is not bound by permission bits and could write into the locked folder, so that target
    // is used only for other users.
    if (geteuid() != 0) {
        ASSERT_TRUE(QDir().mkpath(out("locked")));
        // The folder can be entered and listed, but no file can be created in it.
        QFile::setPermissions(out("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        targets.push_back(out("locked/chats.xls"));
    }
    for (const QString& target : targets) {
        ExportRun run = exportTo(page, target);
        ASSERT_TRUE(run.fileDialog);
        ASSERT_EQ(run.messages.size(), 1) << target.toStdString();
        // The message gives the file name without its folder, so both targets lead to the same
        // text.
        EXPECT_EQ(run.messages[0], "The file \"chats.xls\" could not be written.");
        EXPECT_TRUE(run.urls.isEmpty());
        // The media folder would lie beside the export. It must not appear when the records
        // themselves could not be saved.
        EXPECT_FALSE(QFileInfo::exists(QBasePagedView::mediaFolder(target)));
    }
    // The write permission is given back so that the temporary folder can be cleared. For root the
    // folder was never made and the call changes nothing.
    QFile::setPermissions(out("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The extension comes from the chosen filter, so "contacts" with "*.xml" becomes contacts.xml, and
// the content has to be XML as well.
TEST_F(ExportTest, ANameWithoutExtensionGetsTheFiltersOne)
{
    QContactPagedView page;
    ASSERT_TRUE(pagetest::runContacts(page, m_backup));
    checkAll(page);
    ExportRun run = exportTo(page, out("contacts"), "xml files (*.xml)");
    EXPECT_TRUE(run.messages.isEmpty());
    EXPECT_TRUE(QFileInfo(out("contacts.xml")).isFile()) << files(m_out.qpath()).join(",").toStdString();
    EXPECT_EQ(exporttest::xmllint(out("contacts.xml").toStdString()), 0);
    // An extension of the filter in another case is kept as it is.
    exportTo(page, out("upper.VCF"), "vcf files (*.vcf)");
    EXPECT_TRUE(QFileInfo(out("upper.VCF")).isFile());
    EXPECT_FALSE(QFileInfo::exists(out("upper.VCF.vcf")));
}

TEST_F(ExportTest, TheFileWrittenIsTheOneAskedAbout)
{
    QContactPagedView page;
    ASSERT_TRUE(pagetest::runContacts(page, m_backup));
    checkAll(page);
    // Twelve characters that none of the writers produces. formatOf is expected to return them
    // unchanged for a file that was kept.
    const QString old = "12 bytes old";
    struct Case {
        QString typed;
        QString filter;   // the format whose filter is chosen
        QString there;    // a file already there ("" none)
        bool replace;     // the answer to a question
        QString written;  // the file the export ends with
        QString format;   // its format ("" the old file is kept)
        bool asked;       // whether the program asks about "written"
    };
    // A known extension in the typed name decides the format whatever the filter says, and its
    // case is kept: "typed.XML" with the txt filter writes XML. Other endings belong to the name,
    // so "typed.csv" with xml becomes typed.csv.xml. The question is about the final name:
    // "chats.v2" with xml writes chats.v2.xml and does not ask, although a file "chats.v2" is
    // there.
    const Case cases[] = {
        {"plain", "xls", "", false, "plain.xls", "xls", false},
        {"plain", "xls", "plain.xls", true, "plain.xls", "xls", true},
        {"plain", "txt", "plain.txt", false, "plain.txt", "", true},
        {"chats.v2", "xls", "chats.v2.xls", true, "chats.v2.xls", "xls", true},
        {"chats.v2", "xls", "chats.v2.xls", false, "chats.v2.xls", "", true},
        {"chats.v2", "txt", "chats.v2.txt", false, "chats.v2.txt", "", true},
        {"chats.v2", "xml", "chats.v2", false, "chats.v2.xml", "xml", false},
        {"typed.xml", "xls", "", false, "typed.xml", "xml", false},
        {"typed.XML", "txt", "typed.XML", true, "typed.XML", "xml", true},
        {"typed.Txt", "vcf", "", false, "typed.Txt", "txt", false},
        {"typed.vcf", "xls", "", false, "typed.vcf", "vcf", false},
        {"typed.xls", "xml", "typed.xls", false, "typed.xls", "", true},
        {"typed.csv", "xml", "", false, "typed.csv.xml", "xml", false},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the listing below holds nothing from the case before. The
        // page and its checks are shared by the whole table.
        testsupport::TempDir dir;
        const QString folder = dir.qpath();
        const std::string label = (c.typed + " / " + c.filter + " / " + c.there).toStdString();
        if (!c.there.isEmpty()) {
            ASSERT_TRUE(testsupport::writeFile((folder + "/" + c.there).toStdString(), old.toStdString()));
        }
        ExportRun run = exportTo(page, folder + "/" + c.typed, filterOf(c.filter), nullptr, c.replace);
        const QStringList asked = c.asked ? QStringList({QString("\"%1\" already exists.\nDo you want to replace it?").arg(c.written)})
                                          : QStringList();
        EXPECT_EQ(run.questions, asked) << label;
        EXPECT_TRUE(run.messages.isEmpty()) << label << run.messages.join(";").toStdString();
        const QString written = folder + "/" + c.written;
        // An empty format means that the answer was not to replace, so the old text must still be
        // there.
        EXPECT_EQ(formatOf(written), c.format.isEmpty() ? old : c.format) << label;
        // Applies to the row where "chats.v2" stands beside the new chats.v2.xml: the file with
        // the similar name must be untouched.
        if (!c.there.isEmpty() && c.there != c.written) {
            EXPECT_EQ(formatOf(folder + "/" + c.there), old) << label;
        }
        // Only the file written and the one that was there; nothing opened when nothing was written.
        QStringList expected = {c.written};
        if (!c.there.isEmpty() && c.there != c.written)
            expected << c.there;
        expected.sort();
        EXPECT_EQ(files(folder), expected) << label;
        EXPECT_EQ(run.urls.size(), c.format.isEmpty() ? 0 : 1) << label;
        if (c.format == "xml") {
            EXPECT_EQ(exporttest::xmllint(written.toStdString()), 0) << label;
        } else if (!c.format.isEmpty() && c.format != "txt") {
            // Starts at -1 so that a reader which never sets it counts as failed.
            int status = -1;
            exporttest::readWith(c.format.toLatin1().constData(), written.toStdString(), &status);
            EXPECT_EQ(status, 0) << label;
        }
    }
}

TEST_F(ExportTest, AQuoteInTheNameIsRefusedAndABackslashIsPartOfIt)
{
    QContactPagedView page;
    ASSERT_TRUE(pagetest::runContacts(page, m_backup));
    checkAll(page);
    const QString start = QDir::tempPath() + "/Corvane Chatmend Files";
    // QFileDialog treats double quotes in the name field as marks around several names, so they
    // are tried inside the name, around it and at its end.
    for (const QString& typed : {QString("my\"name.xls"), QString("\"quoted\".txt"), QString("end\"")}) {
        ExportRun run = exportTo(page, out(typed), filterOf("xls"));
        ASSERT_EQ(run.messages.size(), 1) << typed.toStdString();
        EXPECT_TRUE(run.messages[0].contains("double quote")) << run.messages[0].toStdString();
        EXPECT_TRUE(run.urls.isEmpty());
        EXPECT_TRUE(files(m_out.qpath()).isEmpty()) << files(m_out.qpath()).join(",").toStdString();
        // The second folder is watched too, so that a file which landed outside the chosen folder
        // is noticed.
        EXPECT_TRUE(files(start).isEmpty()) << files(start).join(",").toStdString();
    }
    // One backslash in the actual name. On Unix it is an ordinary character, so a single file in
    // the chosen folder is expected, with the filter's extension added.
    ExportRun run = exportTo(page, out("back\\slash"), filterOf("xls"));
    EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(";").toStdString();
    EXPECT_EQ(files(m_out.qpath()), QStringList({"back\\slash.xls"}));
    EXPECT_FALSE(QFileInfo::exists(out("back\\"))) << "no folder of the name's first part";
    EXPECT_EQ(formatOf(out("back\\slash.xls")), "xls");
}

// The save itself succeeds here. The message replaces the opened folder and must not undo
// anything: the file and the three attachments are still checked.
TEST_F(ExportTest, WithoutAProgramForTheFolderTheMessageSaysWhereTheRecordsAre)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    ExportRun run = exportTo(page, out("chats.xls"), filterOf("xls"), nullptr, false, true);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_EQ(run.messages[0],
              QString("The records were saved to \"%1\". No program is set to open its folder.").arg(out("chats.xls")));
    EXPECT_EQ(formatOf(out("chats.xls")), "xls");
    EXPECT_EQ(files(out("Corvane Chatmend Media")).size(), 3);
}

TEST_F(ExportTest, AFolderWithHashAndPercentOpens)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    // In an address "#" starts a fragment and "%" an escape, so a path pasted into one unescaped
    // would be cut or misread. Turning the address back into a local path must give the same
    // folder.
    const QString folder = out("chats #2 100%");
    ASSERT_TRUE(QDir().mkpath(folder));
    ExportRun run = exportTo(page, folder + "/chats.xls");
    ASSERT_EQ(run.urls.size(), 1);
    EXPECT_EQ(run.urls[0].toLocalFile(), folder + "/");
    EXPECT_TRUE(QFileInfo(folder + "/chats.xls").isFile());
    EXPECT_EQ(files(folder + "/Corvane Chatmend Media").size(), 3);
}

TEST_F(ExportTest, NoExportWhileTheRunDeliversRecords)
{
    QWhatsappPagedView page;
    ASSERT_TRUE(pagetest::runChats(page, m_backup));
    checkAll(page);
    // A run that has not ended yet.
    page.Reset(m_backup.chats().c_str());
    page.Refresh();
    // Makes sure that the refusal below meets a run in progress and not one that has already
    // finished.
    ASSERT_TRUE(page.IsRunning());
    ExportRun run = exportTo(page, out("early.xls"));
    // Refused before a name is asked for; the chats were checked, so a missing selection is not
    // the reason.
    EXPECT_FALSE(run.fileDialog);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_TRUE(run.messages[0].contains("still being read"));
    ASSERT_TRUE(pagetest::waitForEnd(page));

    // A run that begins while the dialog is open: checked again after it.
    checkAll(page);
    // checkAll toggles, so this confirms that it ended in the checked state. Otherwise the next
    // export could stop at the message about nothing being checked.
    ASSERT_EQ(page.header()->getCheckState(), Qt::Checked);
    // OnBegin is called directly to put the page into the running state while the dialog is open.
    // The accepted name must then be dropped and no file written.
    run = exportTo(page, out("late.xls"), QString(), [&page] { page.OnBegin(); });
    EXPECT_TRUE(run.fileDialog);
    ASSERT_EQ(run.messages.size(), 1);
    EXPECT_TRUE(run.messages[0].contains("still being read"));
    EXPECT_FALSE(QFileInfo::exists(out("late.xls")));
    // Ends the run that was begun by hand above, so the page is not left in the running state.
    page.OnEnd();
}

}  // namespace
