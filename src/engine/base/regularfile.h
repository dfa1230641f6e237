#pragma once
// Opening a file of a backup for reading. A backup folder may hold anything
// under a file's name: a FIFO would block open() and every read for good, a
// device or a folder reads as something it is not. The file is opened
// without blocking and kept only when the opened descriptor is a regular
// file, so a name swapped between a check and the open cannot slip through.

namespace regularfile {

// A read-only descriptor (close-on-exec) of the regular file at path, or -1
// when there is none there (missing, unreadable, or not a regular file).
// The caller closes it.
int openForReading(const char* path);

}  // namespace regularfile
