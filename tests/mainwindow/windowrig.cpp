/*
 * Runs a real main window on a throwaway home folder and reports its state as plain words a test
 * can compare. A test constructs the rig, adds backups, opens the window, picks an entry, waits
 * for the results and then asks for the page or the current button. Backups must be added before
 * open() for its scan to find them. HOME, the photo folder and the counts in QIZelUtil belong to
 * the whole process, so two rigs must not be alive at once.
 */
#include "windowrig.h"

#include "contactinfowidget.h"
#include "izelutil.h"

#include <QApplication>
#include <QComboBox>
#include <cstdlib>

namespace windowtest {

namespace {

fixtures::Message text(bool fromMe, const std::string& body, bool deleted = false)
{
    fixtures::Message m;
    m.fromMe = fromMe;
    m.text = body;
    m.deleted = deleted;
    return m;
}

}  // namespace

fixtures::Backup smallBackup(const std::string& deviceName, const std::string& udid)
{
    fixtures::Backup b;
    // entryOf() looks a backup up by this name, so backups in one rig need different names.
    b.info.deviceName = deviceName;
    b.info.displayName = deviceName;
    b.info.uniqueIdentifier = udid;
    b.writeMedia = false;
    fixtures::Chat alice;
    alice.partnerJid = "8613800138000@s.whatsapp.net";
    alice.partnerName = "Alice";
    alice.messages = {text(false, "hello from Alice"), text(true, "hi Alice")};
    fixtures::Chat bob;
    bob.partnerJid = "8613900139000@s.whatsapp.net";
    bob.partnerName = "Bob";
    bob.messages = {text(false, "a chat that was deleted"), text(true, "gone now")};
    bob.deleted = true;
    b.chats = {alice, bob};
    fixtures::Contact carol;
    carol.first = "Carol";
    carol.last = "Jones";
    carol.phones = {{"+1 408-555-0100", 1}};
    carol.emails = {"carol@example.com"};
    fixtures::Contact dave;
    dave.first = "Dave";
    dave.phones = {{"+1 408-555-0199", 1}};
    dave.deleted = true;
    b.contacts = {carol, dave};
    return b;
}

// The same digits as the partnerJid in unnamedChatBackup(), 8613800138000; change both together,
// or the contact no longer matches the chat.
const char kUnnamedChatNumber[] = "+86 138 0013 8000";
// A const at namespace scope is local to its file by default; the extern declaration in the header
// is what lets tests link to it.
const int kNamedChats = 300;

fixtures::Backup unnamedChatBackup(const std::string& deviceName, const std::string& udid,
                                   const std::string& contactName, unsigned photoRgb)
{
    fixtures::Backup b;
    b.info.deviceName = deviceName;
    b.info.displayName = deviceName;
    b.info.uniqueIdentifier = udid;
    b.writeMedia = false;
    fixtures::Chat chat;
    chat.partnerJid = "8613800138000@s.whatsapp.net";
    chat.messages = {text(false, "who is this, " + deviceName + "?"), text(true, "guess")};
    b.chats = {chat};
    // The chat run of a source and its contact run go side by side, and only
    // the names read before the chat run ends name its chats: many named
    // chats keep the chat run going well past the contact run's one record.
    for (int i = 0; i < kNamedChats; ++i) {
        fixtures::Chat named;
        // The numbers run from 8613910000000 to 8613910000299, so none equals that of the unnamed
        // chat.
        named.partnerJid = "86139" + std::to_string(10000000 + i) + "@s.whatsapp.net";
        named.partnerName = "Friend " + std::to_string(i);
        named.messages = {text(false, "hi from friend " + std::to_string(i))};
        b.chats.push_back(named);
    }
    fixtures::Contact contact;
    if (contactName.empty()) {
        contact.first = "Someone";
        contact.last = "Else";
        contact.phones = {{"+1 408-555-0142", 1}};
    } else {
        // Splits at the first blank only: "Li Wei Ming" becomes "Li" and "Wei Ming". With no
        // blank, substr() takes the whole name and last stays empty.
        const size_t blank = contactName.find(' ');
        contact.first = contactName.substr(0, blank);
        if (blank != std::string::npos)
            contact.last = contactName.substr(blank + 1);
        contact.phones = {{kUnnamedChatNumber, 1}};
        contact.photoRgb = photoRgb;
    }
    b.contacts = {contact};
    return b;
}

WindowRig::WindowRig() : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", QByteArray::fromStdString(m_home.path()));
    m_root = m_home.path() + "/Library/Application Support/MobileSync/Backup/";
    setContactPhotoFolder(m_photos.qpath() + "/dataimage");
    // -1 is what waitForResults() reads as "not counted yet". These are statics, so counts left by
    // an earlier test would otherwise pass for results of this one.
    QIZelUtil::s_whatsappCount = -1;
    QIZelUtil::s_contactCount = -1;
    QIZelUtil::s_BackupPath.clear();
}

// The window goes first, while HOME and the photo folder still point at the temporary folders,
// because closing empties the photo folder. The folders themselves are members and go after this
// body.
WindowRig::~WindowRig()
{
    close();
    setContactPhotoFolder(QString());
    qputenv("HOME", m_oldHome);
}

bool WindowRig::add(const fixtures::Backup& backup, std::string* folder)
{
    std::string error;
    const bool ok = fixtures::writeBackup(m_root, backup, folder, &error);
    if (!ok)
        std::fprintf(stderr, "fixture: %s\n", error.c_str());
    return ok;
}

bool WindowRig::open()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    return testsupport::waitFor([this] { return m_window->m_backupListLoaded; });
}

// May be called again, as the destructor does after a test has closed the window itself. close()
// comes before reset() because destroying a widget sends it no close event. Afterwards w(), page()
// and the other window calls have nothing to work on until the next open().
void WindowRig::close()
{
    if (!m_window)
        return;
    m_window->close();
    m_window.reset();
}

int WindowRig::entryOf(const std::string& deviceName)
{
    // With the "'s " included, "Phone" does not match an entry that begins "Phone 2's ". The
    // search starts at 1, so entry 0 is never returned.
    const QString prefix = QString::fromStdString(deviceName) + "'s ";
    for (int i = 1; i < m_window->m_comboBox->count(); ++i)
        if (m_window->m_comboBox->itemText(i).startsWith(prefix))
            return i;
    return -1;
}

void WindowRig::pick(int index)
{
    // Picking the entry that is already current changes nothing, and Qt then emits no
    // currentIndexChanged.
    m_window->m_comboBox->setCurrentIndex(index);
}

// Both counts must have left -1 and both workers must have stopped; either sign alone could come
// early. The last processEvents() delivers what was queued as the runs ended, so the page is
// settled on return. It is skipped when the wait fails, and the comma makes its result true.
bool WindowRig::waitForResults()
{
    return testsupport::waitFor([this] {
        QCoreApplication::processEvents();
        return QIZelUtil::s_whatsappCount != -1 && QIZelUtil::s_contactCount != -1 &&
               !m_window->m_whatsAppwidget->IsRunning() && !m_window->m_Contactwidget->IsRunning();
    }) && (QCoreApplication::processEvents(), true);
}

std::string WindowRig::page()
{
    const std::pair<QWidget*, const char*> pages[] = {
        {m_window->m_ConnectWidget, "connecting"}, {m_window->m_whatsAppwidget, "chats"},
        {m_window->m_Contactwidget, "contacts"},   {m_window->m_noneDataWidget, "no data"},
        {m_window->m_tipsWidget, "questions"},
    };
    std::string shown;
    for (const auto& p : pages) {
        // isHidden() tells whether the page itself was hidden, whatever the state of its parents,
        // where isVisible() would also depend on the window being shown.
        if (p.first->isHidden())
            continue;
        if (!shown.empty())
            return "several";
        shown = p.second;
    }
    return shown.empty() ? "none" : shown;
}

std::string WindowRig::currentButton()
{
    const MainWindow& w = *m_window;
    // Measured up to the navigation bar only, so disabling the bar or the whole window does not
    // count as a disabled button. Two disabled buttons add up to 2 and give "several".
    const int disabled = !w.m_btnChat->isEnabledTo(w.m_navigationBar) + !w.m_btnContact->isEnabledTo(w.m_navigationBar) +
                         !w.m_btnTips->isEnabledTo(w.m_navigationBar);
    if (disabled > 1)
        return "several";
    if (!w.m_btnChat->isEnabledTo(w.m_navigationBar))
        return "chats";
    if (!w.m_btnContact->isEnabledTo(w.m_navigationBar))
        return "contacts";
    if (!w.m_btnTips->isEnabledTo(w.m_navigationBar))
        return "questions";
    return "connecting";
}

}  // namespace windowtest
