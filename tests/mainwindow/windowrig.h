#pragma once
// A main window over a home folder of its own: backups written by the
// fixture builder under its backup root, the window built and shown once the
// scan has listed them, and waits on the window's states.

#include "backupfixture.h"
#include "mainwindow.h"
#include "testsupport.h"

#include <QString>
#include <memory>
#include <string>

namespace windowtest {

// A small backup: two chats (one of them deleted, carved back), two contacts
// (one deleted), without media.
fixtures::Backup smallBackup(const std::string& deviceName, const std::string& udid);

// The number of the chat that unnamedChatBackup leaves without a partner
// name, as typed in an address book; at least 11 digits after its calling
// code, so a contact of that number names the chat.
extern const char kUnnamedChatNumber[];
extern const int kNamedChats;
// A backup with one chat, whose partner has no name, with kUnnamedChatNumber,
// and kNamedChats chats with named partners ("Friend 0", ...) after it;
// with a contactName its address book holds that contact with that number
// (and a photo of photoRgb when not 0), which names the chat; without one
// the address book holds only someone else.
fixtures::Backup unnamedChatBackup(const std::string& deviceName, const std::string& udid,
                                   const std::string& contactName, unsigned photoRgb = 0);

class WindowRig {
public:
    WindowRig();
    ~WindowRig();

    // Writes backup under the backup root; the folder (with its final "/") in *folder.
    bool add(const fixtures::Backup& backup, std::string* folder = nullptr);
    // Builds and shows the window, then waits until the scan has filled the list.
    bool open();
    MainWindow& w() { return *m_window; }
    // Closes and destroys the window.
    void close();

    const std::string& root() const { return m_root; }
    const testsupport::TempDir& home() const { return m_home; }
    // The list entry whose label begins with the device name; -1 when none.
    int entryOf(const std::string& deviceName);
    // Picks list entry index as the user does.
    void pick(int index);
    // Waits until both runs of the current source have ended and the window
    // has settled on a page.
    bool waitForResults();

    // What shows: "connecting", "chats", "contacts", "no data", "questions"
    // or "several" / "none".
    std::string page();
    // The page whose navigation button is disabled ("connecting" when none).
    std::string currentButton();

private:
    testsupport::TempDir m_home;
    testsupport::TempDir m_photos;
    std::string m_root;
    QByteArray m_oldHome;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace windowtest
