#pragma once
// The backup the page tests read: the fixture builder's sample, carved by
// the analysis store, with the shared state pointed at it; and a page run
// driven to its end.

#include "backupfixture.h"
#include "testsupport.h"

#include <QString>
#include <string>

class QBasePagedView;
class QContactPagedView;
class QWhatsappPagedView;

namespace pagetest {

class SampleBackup {
public:
    // carve: run the analysis store's carver over the backup (deleted records).
    explicit SampleBackup(const fixtures::Backup& backup = fixtures::sampleBackup(), bool carve = true);
    ~SampleBackup();
    bool ok() const { return m_ok; }
    const std::string& folder() const { return m_folder; }  // with a final "/"
    std::string chats() const;
    std::string addressBook() const;
    std::string images() const;
    const testsupport::TempDir& dir() const { return m_dir; }

private:
    testsupport::TempDir m_dir;
    std::string m_folder;
    bool m_ok = false;
};

// Resets the page to the backup's database, starts its run and waits for
// its end; false when it did not end.
bool runChats(QWhatsappPagedView& page, const SampleBackup& backup);
bool runContacts(QContactPagedView& page, const SampleBackup& backup);
bool waitForEnd(QBasePagedView& page);

}  // namespace pagetest
