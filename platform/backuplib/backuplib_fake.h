#pragma once
// Controls of the fake backup library (platform_backuplib_fake). Each started
// object writes a file "written-by-library" into the folder named by its UDID
// under the backup root, then waits for the test to report.

#include <string>

namespace backuplibfake {

void reset();
int objectsMade();
// BackUpNew gives null while set.
void setNewFails(bool fails);

// About the last object made.
std::string lastUdid();
bool lastStarted();
bool lastStopped();
bool lastDeleted();

// Reports of the last object, each from a thread of its own.
void progress(double percent);
void finish();
void fail(int error);
// A report from the index-th object made (0 first), even one already
// deleted: a library that misbehaves.
void lateReport(int index, bool finished, int error);

}  // namespace backuplibfake
