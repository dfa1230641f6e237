#pragma once
// The folder of this run that opened attachments are copied into and the
// contact photos are cached in: private to the user (mode 0700), made on
// first use and removed with its contents when the program ends.

#include <QString>

namespace runfolder {

// The folder's path, without a final "/"; empty when it cannot be made.
QString path();

// Copies source into the run folder as name, replacing an earlier copy of
// that name. Returns the copy's path, or "" when nothing was copied.
QString copyIn(const QString& source, const QString& name);

}  // namespace runfolder
