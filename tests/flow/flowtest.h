#pragma once
// Shared set-up of the chat-view tests: a backup folder of this test with
// attachments under their hashed names.

#include "testsupport.h"

#include <QString>
#include <string>

namespace flowtest {

// Points the program's backup path at a fresh folder for the test's life.
class Backup {
public:
    Backup();
    ~Backup();
    QString folder() const { return m_dir.qpath(); }
    // Writes bytes as the attachment whose relative path is relativePath;
    // returns the file's path.
    std::string put(const std::string& relativePath, const std::string& bytes = "data");
    std::string pathOf(const std::string& relativePath) const;

private:
    testsupport::TempDir m_dir;
    QString m_previous;
};

}  // namespace flowtest
