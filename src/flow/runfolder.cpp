#include "runfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace runfolder {

namespace {
QTemporaryDir& folder()
{
    // Made on first use with mode 0700 by mkdtemp; its destructor, run at
    // exit, removes it with everything copied into it.
    static QTemporaryDir dir(QDir::tempPath() + "/chatmend-run-XXXXXX");
    return dir;
}
}  // namespace

QString path()
{
    QTemporaryDir& dir = folder();
    return dir.isValid() ? dir.path() : QString();
}

QString copyIn(const QString& source, const QString& name)
{
    const QString dir = path();
    if (dir.isEmpty() || name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return QString();
    const QString target = dir + "/" + name;
    QFile::remove(target);
    return QFile::copy(source, target) ? target : QString();
}

}  // namespace runfolder
