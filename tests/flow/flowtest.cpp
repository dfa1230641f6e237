/*
 * Points the program-wide backup path at a temporary folder while a Backup lives, puts the old
 * path back afterwards, and writes attachments under the hashed names that the program looks up.
 */
#include "flowtest.h"

#include "izelutil.h"
#include "sha1.h"

namespace flowtest {

Backup::Backup() : m_previous(QIZelUtil::s_BackupPath)
{
    QIZelUtil::s_BackupPath = m_dir.qpath();
}

Backup::~Backup()
{
    QIZelUtil::s_BackupPath = m_previous;
}

std::string Backup::pathOf(const std::string& relativePath) const
{
    return backupnames::attachmentPath(m_dir.path(), relativePath);
}

std::string Backup::put(const std::string& relativePath, const std::string& bytes)
{
    const std::string path = pathOf(relativePath);
    testsupport::writeFile(path, bytes);
    return path;
}

}  // namespace flowtest
