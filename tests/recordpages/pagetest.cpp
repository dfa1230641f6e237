/*
 * Prepares the process-wide state for a page test and drives page runs to their end. A
 * SampleBackup writes the backup, points the shared path and the analysis store at it, and clears
 * both again when destroyed. It must therefore outlive the page runs that use it.
 */
#include "pagetest.h"

#include "SingleAnalysis.h"
#include "backupnames.h"
#include "izelutil.h"
#include "qpagedlistview.h"

namespace pagetest {

SampleBackup::SampleBackup(const fixtures::Backup& backup, bool carve)
{
    std::string error;
    m_ok = fixtures::writeBackup(m_dir.path(), backup, &m_folder, &error);
    QIZelUtil::s_BackupPath = QString::fromStdString(m_folder);
    QIZelUtil::Instance()->m_contactNames.clear();
    QIZelUtil::Instance()->m_contactPhones.clear();
    QSingleAnalysis* store = QSingleAnalysis::InstanceAnalysis();
    store->DoFreeAnalysis();
    store->SetBackup(m_folder.c_str(), backup.info.productVersion.c_str());
    // The store already knows the folder at this point. A failed write skips the carving and
    // leaves m_ok false.
    if (carve)
        m_ok = m_ok && store->DoAnalysis();
}

SampleBackup::~SampleBackup()
{
    QSingleAnalysis::InstanceAnalysis()->DoFreeAnalysis();
    QIZelUtil::s_BackupPath.clear();
}

std::string SampleBackup::chats() const { return m_folder + backupnames::WHATSAPP_CHATS; }
std::string SampleBackup::addressBook() const { return m_folder + backupnames::ADDRESS_BOOK; }
std::string SampleBackup::images() const { return m_folder + backupnames::ADDRESS_BOOK_IMAGES; }

bool waitForEnd(QBasePagedView& page)
{
    return testsupport::waitFor([&] { return !page.IsRunning(); });
}

bool runChats(QWhatsappPagedView& page, const SampleBackup& backup)
{
    if (!page.Reset(backup.chats().c_str()))
        return false;
    page.Refresh();
    return waitForEnd(page);
}

bool runContacts(QContactPagedView& page, const SampleBackup& backup)
{
    if (!page.Reset(backup.addressBook().c_str()))
        return false;
    // The image database is set between Reset and Refresh, so the run has it from its start.
    page.setImageSqlite(backup.images());
    page.Refresh();
    return waitForEnd(page);
}

}  // namespace pagetest
