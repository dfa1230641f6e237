/*
 * Holds the process-wide state; both accessors do their work on the first call and afterwards
 * return the stored result.
 */
#include "izelutil.h"

#include <QCoreApplication>

QIZelUtil* QIZelUtil::m_singleton = nullptr;
QString QIZelUtil::s_backupID;
QString QIZelUtil::s_BackupPath;
QString QIZelUtil::s_resourcePath;
std::atomic<int> QIZelUtil::s_whatsappCount{-1};
std::atomic<int> QIZelUtil::s_contactCount{-1};

QIZelUtil* QIZelUtil::Instance()
{
    if (!m_singleton)
        m_singleton = new QIZelUtil;
    return m_singleton;
}

QString QIZelUtil::getResourcePath()
{
    static bool init = false;
    if (!init) {
        const QString dir = QCoreApplication::applicationDirPath();
        // For /opt/app/bin, left keeps /opt/app/ and the result is /opt/app/Resources.
        s_resourcePath = dir.left(dir.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("Resources");
        init = true;
    }
    return s_resourcePath;
}
