#pragma once
// Process-wide state of the running program: the resource folder, the backup
// being read, the record counts of the last runs, and the contact names and
// numbers that name chats without a partner name.

#include <QList>
#include <QString>
#include <atomic>

class QIZelUtil {
public:
    // The one object; created on first use, never destroyed. GUI thread only.
    static QIZelUtil* Instance();

    // The program's folder up to its last "/", followed by "Resources"; no
    // trailing "/". Computed on the first call, which must come after the
    // QCoreApplication exists.
    static QString getResourcePath();

    // Byte count as "1.50KB" (steps of 1024, two decimals, B/KB/MB/GB).
    static QString size2String(unsigned long long size);

    QList<QString> m_contactNames;
    QList<QString> m_contactPhones;  // entry i belongs to m_contactNames[i]

    static QIZelUtil* m_singleton;
    static QString s_resourcePath;
    static QString s_BackupPath;  // folder of the backup being read
    static QString s_backupID;    // device identifier of the backup made
    // Records found by the last run of each kind; -1 before any run. Written
    // by the workers, read by the GUI thread.
    static std::atomic<int> s_whatsappCount;
    static std::atomic<int> s_contactCount;

private:
    QIZelUtil() = default;
};
