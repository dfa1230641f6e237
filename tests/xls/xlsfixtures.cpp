/*
 * Hands out paths in a temporary folder that the first call creates and fills by running a Python
 * script; later calls reuse that folder.
 */
#include "xlsfixtures.h"

#include "testsupport.h"
#include "xlstestutil.h"

#include <gtest/gtest.h>
#include <memory>

namespace xlstest {

std::string fixture(const std::string& name)
{
    static std::unique_ptr<testsupport::TempDir> dir;
    if (!dir) {
        dir = std::make_unique<testsupport::TempDir>();
        std::string script = std::string(CHATMEND_SOURCE_DIR) + "/tests/xls/make_fixtures.py";
        int rc = testsupport::runCommand(std::string(testsupport::debianPython()) + " " + shellQuote(script) + " "
                                         + shellQuote(dir->path()));
        // A failed script marks the test as failed without stopping it, so a path is still
        // returned.
        EXPECT_EQ(rc, 0) << "make_fixtures.py failed";
    }
    return dir->file(name);
}

}  // namespace xlstest
