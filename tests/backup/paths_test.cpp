// The one mapper of device paths, and the folder removal that never follows a link.

#include "backuppaths.h"
#include "testsupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Two checks on backuppaths that share no state. The first runs a table of paths through
// mapDevicePath and compares the verdict and the pieces; the second builds real folders and
// symbolic links in a temporary directory and looks at what delete_dir leaves on disk.
const std::string U = "3f1c9a7e2b6d4c8a9e0f1a2b3c4d5e6f7a8b9c0d";

TEST(DevicePaths, Mapper)
{
    // The identifier must be the whole first component, so U followed by "x/y" fails although it
    // starts with U. A component may have 255 bytes but not 256, and empty, "." and ".."
    // components or an embedded NUL reject the whole path.
    const struct {
        std::string path;
        bool accepted;
        std::vector<std::string> parts;
    } cases[] = {
        {U + "/Snapshot/ab/cd", true, {"Snapshot", "ab", "cd"}},
        {U, true, {}},
        {U + "/Info.plist", true, {"Info.plist"}},
        {U + "/" + std::string(255, 'n'), true, {std::string(255, 'n')}},
        {U + "/" + std::string(256, 'n'), false, {}},
        {U + "/", false, {}},
        {U + "//x", false, {}},
        {U + "/./x", false, {}},
        {U + "/../x", false, {}},
        {U + "/a/..", false, {}},
        {U + "/a" + std::string(1, '\0') + "b", false, {}},
        {"/" + U + "/x", false, {}},
        {"other/x", false, {}},
        {U + "x/y", false, {}},
        {"", false, {}},
        {"..", false, {}},
    };
    // Pieces are compared for accepted paths only; what a rejected path leaves in the vector is
    // not pinned down.
    for (const auto& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(backuppaths::mapDevicePath(c.path, U, &parts), c.accepted) << c.path;
        if (c.accepted) {
            EXPECT_EQ(parts, c.parts) << c.path;
        }
    }
    std::vector<std::string> parts;
    EXPECT_FALSE(backuppaths::mapDevicePath("x/y", "", &parts)) << "no UDID, nothing maps";
}

TEST(DevicePaths, DeleteDirRemovesLinksNotTheirTargets)
{
    testsupport::TempDir tmp;
    const std::string outside = tmp.file("outside");
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    testsupport::writeFile(outside + "/keep", "keep");
    const std::string victim = tmp.file("victim");
    ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((victim + "/sub").c_str(), 0700), 0);
    testsupport::writeFile(victim + "/sub/file", "x");
    // If removal went through this link, outside/keep would vanish and the read below would fail.
    ASSERT_EQ(::symlink(outside.c_str(), (victim + "/sub/link").c_str()), 0);
    EXPECT_EQ(backuppaths::delete_dir(victim), 0);
    EXPECT_FALSE(backuppaths::is_dir(victim));
    EXPECT_EQ(testsupport::readFile(outside + "/keep"), "keep");
    EXPECT_EQ(backuppaths::delete_dir(victim), -1) << "already gone";

    // Here the link is the argument itself, not an entry met on the way down.
    ASSERT_EQ(::symlink(outside.c_str(), tmp.file("dirlink").c_str()), 0);
    EXPECT_FALSE(backuppaths::is_dir(tmp.file("dirlink")));
    EXPECT_EQ(backuppaths::delete_dir(tmp.file("dirlink")), 0) << "the link itself goes";
    EXPECT_EQ(testsupport::readFile(outside + "/keep"), "keep");
}

}  // namespace
