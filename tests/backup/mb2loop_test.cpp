// The backup client's message loop and file transfer, against a scripted
// device on a socketpair.

#include "backuprig.h"
#include "nestedplist.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using backuptest::kUdid;
using backuptest::LoopRig;
using devemu::BackupDevice;
using plist::Value;

// Root of the device's path names. A path such as U + "/aa/big" in a message is looked up on disk
// as backupDir + "/aa/big", so each test names the same file in two ways.
const std::string U = kUdid;

// Fills n bytes with a sequence that repeats after 251 bytes, because 7 and the prime 251 share no
// factor. Lost, doubled or swapped blocks therefore shift the pattern and fail the comparison.
// With seed 'a' (97) it starts 97, 104, 111; at i = 36, 252 % 251 = 1 gives 98. Sums past 255 wrap
// in the cast, so long patterns also hold zero bytes, which std::string compares like any others.
std::string pattern(size_t n, char seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(seed + i * 7 % 251);
    return s;
}

// Uses lstat, so a symlink is not followed and counts as no file. False can also mean a folder or
// a missing name: it shows that no regular file is there, not that the place is empty.
bool isFile(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One session through the normal messages, in an order that matters: the upload supplies the file
// that the move takes, the download and the copy then read it at its new place, and the listing
// sees what is left. A new step belongs after the ones whose files it needs.
TEST(MessageLoop, HappyPath)
{
    LoopRig rig;
    ASSERT_EQ(::mkdir(rig.backupDir.c_str(), 0700), 0);
    // These 11 bytes serve two later checks: the file must survive a remove request, and its
    // listed size must be 11.
    testsupport::writeFile(rig.backupDir + "/Info.plist", "description");
    const std::string big = pattern(10000, 'a');
    const std::string small = pattern(300, 'k');
    std::vector<int> codes;
    std::vector<BackupDevice::StreamFile> downloaded;
    Value multiStatus, listing, freeSpace, disconnect;

    // The lambda plays the device while the client's loop runs, and run() gives back the loop's
    // result. Each request is followed by a read of its answer, which keeps the two ends in step.
    const int rc = rig.run([&](BackupDevice& d) {
        // Starts at a value that no expected status has, so a first status that was never filled
        // in cannot pass for success.
        int code = 99;
        d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/Snapshot")));
        d.receiveStatus(&code);
        codes.push_back(code);

        // The number after the empty array is the progress figure, which must turn up in
        // rig.progress as 42.5.
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(42.5)));
        // Only U/Snapshot has been created so far, so the upload itself must make the aa folder.
        // The closing zero ends the whole stream, after which the client answers with one status
        // for all its files. The broken file does not spoil that status: 0 is expected, and the
        // bytes sent before its error are kept.
        d.sendRaw(BackupDevice::uploadFile("d/big", U + "/Snapshot/aa/big", big, 4096) +
                  BackupDevice::uploadFile("d/small", U + "/Snapshot/small", small, 100) +
                  // A file the device could not read: one data block, then its error.
                  BackupDevice::name("d/broken") + BackupDevice::name(U + "/Snapshot/broken") +
                  BackupDevice::block(12, "part") + BackupDevice::block(11, "read error on device") +
                  BackupDevice::uint32(0));
        d.receiveStatus(&code);
        codes.push_back(code);

        // Keys are sources and values are destinations. No message has created U/aa, so the move
        // has to make the parent folder before it can rename the file.
        Value moves = Value::dictionary();
        moves.set(U + "/Snapshot/aa/big", Value::string(U + "/aa/big"));
        d.send(BackupDevice::message("DLMessageMoveItems", moves));
        d.receiveStatus(&code);
        codes.push_back(code);

        // Info.plist in the top folder is asked for but must stay, and the refusal is silent: the
        // expected status is still 0.
        d.send(BackupDevice::message("DLMessageRemoveItems",
                                     BackupDevice::strings({U + "/Snapshot/small", U + "/Info.plist"})));
        d.receiveStatus(&code);
        codes.push_back(code);

        // One file that exists and one that does not, so that a single request yields both a full
        // transfer and a failure.
        d.send(BackupDevice::message("DLMessageDownloadFiles",
                                     BackupDevice::strings({U + "/aa/big", U + "/missing"})));
        // The client sends the file stream before the status. Reading them the other way round
        // would take file bytes for a message.
        d.receiveFileStream(&downloaded);
        d.receiveStatus(&code, &multiStatus);
        codes.push_back(code);

        d.send(BackupDevice::message("DLContentsOfDirectory", Value::string(U)));
        d.receiveStatus(&code, &listing);
        codes.push_back(code);

        d.send(BackupDevice::message("DLMessageCopyItem", Value::string(U + "/aa/big"), Value::string(U + "/copy")));
        d.receiveStatus(&code);
        codes.push_back(code);

        d.send(BackupDevice::message("DLMessageGetFreeDiskSpace"));
        d.receiveStatus(&code, &freeSpace);
        codes.push_back(code);

        // An ErrorCode of 0 ends the loop with result 0. The client then says goodbye itself, and
        // that message is what the last receive picks up.
        Value result = Value::dictionary();
        result.set("ErrorCode", Value::integer(0));
        d.send(BackupDevice::message("DLMessageProcessMessage", result));
        d.receive(&disconnect);
    });

    EXPECT_EQ(rc, 0);
    // In order: create, upload, move, remove, download, list, copy, free space. Only the download
    // differs, with -13 because one of its two files was missing.
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0, -13, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(rig.progress, 42.5);
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/aa/big"), big);
    EXPECT_FALSE(isFile(rig.backupDir + "/Snapshot/aa/big"));
    EXPECT_FALSE(isFile(rig.backupDir + "/Snapshot/small")) << "removed";
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/Info.plist"), "description") << "the guarded remove";
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/Snapshot/broken"), "part");
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/copy"), big);

    struct stat st;
    ASSERT_EQ(::stat((rig.backupDir + "/aa/big").c_str(), &st), 0);
    // The exact modes matter, since a backup holds private data: nothing for group or others, on
    // the file as on the folder made for it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((rig.backupDir + "/aa").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_EQ(downloaded.size(), 2u);
    EXPECT_EQ(downloaded[0].name, U + "/aa/big");
    EXPECT_EQ(downloaded[0].data, big);
    EXPECT_EQ(downloaded[0].endCode, 0);
    EXPECT_EQ(downloaded[1].name, U + "/missing");
    // The same failure is told twice with opposite signs: 6 at the end of the file's stream, and
    // -6 in the status dictionary under the file's name. Both carry the system's text for ENOENT.
    EXPECT_EQ(downloaded[1].endCode, 6);
    EXPECT_EQ(downloaded[1].errorText, std::strerror(ENOENT));
    // A status has four elements; the tests read the text at index 2 and the payload at index 3.
    // The size is asserted first because the indexing below would otherwise run past the end.
    ASSERT_EQ(multiStatus.size(), 4u);
    EXPECT_EQ(multiStatus.elements()[2].text(), "Multi status");
    const Value* failed = multiStatus.elements()[3].find(U + "/missing");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->find("DLFileErrorCode")->integer(), -6);
    EXPECT_EQ(failed->find("DLFileErrorString")->text(), std::strerror(ENOENT));

    ASSERT_EQ(listing.size(), 4u);
    const Value& entries = listing.elements()[3];
    ASSERT_NE(entries.find("aa"), nullptr);
    EXPECT_EQ(entries.find("aa")->find("DLFileType")->text(), "DLFileTypeDirectory");
    ASSERT_NE(entries.find("Info.plist"), nullptr);
    EXPECT_EQ(entries.find("Info.plist")->find("DLFileType")->text(), "DLFileTypeRegular");
    EXPECT_EQ(entries.find("Info.plist")->find("DLFileSize")->integer(), 11);

    ASSERT_EQ(freeSpace.size(), 4u);
    EXPECT_GT(freeSpace.elements()[3].integer(), 0);
    ASSERT_GE(disconnect.size(), 1u);
    EXPECT_EQ(disconnect.elements()[0].text(), "DLMessageDisconnect");
}

// Every handler, every hostile path: the canary outside the backup folder is
// untouched and never sent, and the message gets an error status.
TEST(MessageLoop, HostilePathsTouchNothingOutside)
{
    // Some of these climb out: U/a/../../canary.txt goes into a, back to U and then one level
    // above it. Others, such as U//x and U/./x, would resolve inside the folder but must be
    // refused all the same, because empty and dot parts are not accepted. The 256-byte name is one
    // over the usual limit of 255 for a single name.
    const std::vector<std::string> hostile = {
        "../canary.txt",
        U + "/../canary.txt",
        U + "/a/../../canary.txt",
        "OTHERUDID/x",
        "/" + U + "/x",
        U + "//x",
        U + "/./x",
        U + "/" + std::string(256, 'n'),
        "",
        U + "/outlink/canary.txt",  // a link to the folder outside
        U + "/filelink",            // a link to the canary itself
    };
    // Move and copy appear twice, since source and destination are separate paths and each must be
    // checked. With 11 paths and 9 entries the body runs 99 times.
    const std::vector<std::string> handlers = {"create", "upload", "download", "move-from", "move-to",
                                               "remove", "list",   "copy-from", "copy-to"};
    for (const std::string& handler : handlers) {
        for (const std::string& path : hostile) {
            SCOPED_TRACE(handler + " " + path);
            // A fresh folder for each pair, because some pairs may move or remove a planted link
            // and would change the ground for the next.
            LoopRig rig;
            ASSERT_EQ(::mkdir(rig.backupDir.c_str(), 0700), 0);
            testsupport::writeFile(rig.backupDir + "/inside", "inside");
            ASSERT_EQ(::symlink(rig.tmp.path().c_str(), (rig.backupDir + "/outlink").c_str()), 0);
            ASSERT_EQ(::symlink(rig.canary.c_str(), (rig.backupDir + "/filelink").c_str()), 0);
            // Zero is the failing value here: a status that never arrives or reports success trips
            // the check below.
            int code = 0;
            std::vector<BackupDevice::StreamFile> sent;
            const std::string inside = U + "/inside";
            rig.run([&](BackupDevice& d) {
                if (handler == "create") {
                    d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(path)));
                } else if (handler == "upload") {
                    d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(1)));
                    d.sendRaw(BackupDevice::uploadFile("d", path, "overwritten!") + BackupDevice::uint32(0));
                } else if (handler == "download") {
                    d.send(BackupDevice::message("DLMessageDownloadFiles", BackupDevice::strings({path})));
                    // Has to be read before the status, as the client sends the stream first even
                    // when the file is refused.
                    d.receiveFileStream(&sent);
                } else if (handler == "move-from" || handler == "move-to") {
                    Value moves = Value::dictionary();
                    if (handler == "move-from")
                        moves.set(path, Value::string(U + "/moved"));
                    else
                        moves.set(inside, Value::string(path));
                    d.send(BackupDevice::message("DLMessageMoveItems", moves));
                } else if (handler == "remove") {
                    d.send(BackupDevice::message("DLMessageRemoveItems", BackupDevice::strings({path})));
                } else if (handler == "list") {
                    d.send(BackupDevice::message("DLContentsOfDirectory", Value::string(path)));
                } else if (handler == "copy-from") {
                    d.send(BackupDevice::message("DLMessageCopyItem", Value::string(path), Value::string(U + "/c")));
                } else {
                    d.send(BackupDevice::message("DLMessageCopyItem", Value::string(inside), Value::string(path)));
                }
                d.receiveStatus(&code);
            });
            EXPECT_TRUE(rig.canaryIntact());
            // A link inside the folder may itself be moved or removed (never
            // what it points to); an empty name ends an upload stream.
            const bool linkItself = path == U + "/filelink" &&
                                    (handler == "move-from" || handler == "move-to" || handler == "remove");
            // The exceptions drop only the demand for an error status. The canary checks still
            // hold for those pairs.
            if (!linkItself && !(handler == "upload" && path.empty())) {
                EXPECT_NE(code, 0);
            }
            // Only the download case fills this list; for the other handlers the loop has no
            // rounds.
            for (const auto& file : sent)
                EXPECT_EQ(file.data.find("canary"), std::string::npos);
            // The names c and moved are the harmless ends of the copy and move requests, and x
            // ends several hostile paths. None may appear in the folder above.
            EXPECT_FALSE(isFile(rig.tmp.path() + "/c"));
            EXPECT_FALSE(isFile(rig.tmp.path() + "/moved"));
            EXPECT_FALSE(isFile(rig.tmp.path() + "/x"));
            // For move-to this file is the source, and when the target is the planted link the
            // move may succeed and take it away.
            if (handler != "move-to") {
                EXPECT_EQ(testsupport::readFile(rig.backupDir + "/inside"), "inside");
            }
        }
    }
}

// Copies that would run into themselves are refused before anything is made,
// and the loop goes on.
TEST(MessageLoop, CopyIntoItselfIsRefused)
{
    // The paths begin with a slash because they are appended both to U for the message and to
    // backupDir for the look on disk.
    struct Case {
        const char* from;
        const char* to;
        const char* untouched;  // a file that keeps its bytes
        const char* absent;     // nothing is made here
    };
    // In the second case not even the folder x on the way to the target may appear, so the check
    // must come before parent folders are made. In the hard link case the names differ but the
    // file is one: opening the target for writing would empty the source, so comparing paths is
    // not enough.
    const Case cases[] = {
        {"/a", "/a/b", "/a/f", "/a/b"},
        {"/a", "/a/x/y/b", "/a/f", "/a/x"},
        {"/a", "/a", "/a/f", "/a/a"},
        {"/a/f", "/a/f", "/a/f", "/a/g"},
        {"/a/f", "/a/hard", "/a/f", "/a/g"},    // a second name of the same file
        {"/loop", "/c", "/a/f", "/c/up/up"},    // a link back up inside the source
    };
    for (const Case& c : cases) {
        LoopRig rig;
        ASSERT_EQ(::mkdir(rig.backupDir.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((rig.backupDir + "/a").c_str(), 0700), 0);
        testsupport::writeFile(rig.backupDir + "/a/f", "source bytes");
        ASSERT_EQ(::link((rig.backupDir + "/a/f").c_str(), (rig.backupDir + "/a/hard").c_str()), 0);
        ASSERT_EQ(::mkdir((rig.backupDir + "/loop").c_str(), 0700), 0);
        // Resolved from inside loop, ".." is the backup folder, which holds loop again. A copy
        // that follows links would go round without end.
        ASSERT_EQ(::symlink("..", (rig.backupDir + "/loop/up").c_str()), 0);
        // The first must become negative and the second 0, so neither starting value can pass by
        // itself.
        int code = 0, after = -1;
        const auto start = std::chrono::steady_clock::now();
        rig.run([&](BackupDevice& d) {
            d.send(BackupDevice::message("DLMessageCopyItem", Value::string(U + c.from), Value::string(U + c.to)));
            d.receiveStatus(&code);
            d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/next")));
            d.receiveStatus(&after);
        });
        EXPECT_LT(code, 0) << c.from << " to " << c.to;
        EXPECT_EQ(after, 0) << c.from << " to " << c.to;
        EXPECT_EQ(testsupport::readFile(rig.backupDir + c.untouched), "source bytes") << c.from << " to " << c.to;
        struct stat st;
        // Uses lstat directly rather than isFile, which would overlook a folder or a link made at
        // this place.
        EXPECT_NE(::lstat((rig.backupDir + c.absent).c_str(), &st), 0) << c.absent;
        // Checked after run() returns, so it catches a copy that went on far too long but cannot
        // break off one that never ends.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_TRUE(rig.canaryIntact());
    }
}

// Two refused names and one good one in a single stream. The good file must be stored although the
// status reports failure, and the message after the stream must still be understood.
TEST(MessageLoop, RefusedUploadIsDrainedAndTheNextFileIsKept)
{
    // The sum is U.size() + 1 for the slash + the n's = 4096, whatever the length of the udid. The
    // other name goes past that size, so a name exactly on the mark and one beyond it are both
    // tried.
    const std::string longName = U + "/" + std::string(4096 - U.size() - 1, 'n');  // 4,096 bytes in all
    ASSERT_EQ(longName.size(), 4096u);
    const std::string tooLong = U + "/" + std::string(5000, 'm');
    LoopRig rig;
    int code = 0;
    int after = -1;
    rig.run([&](BackupDevice& d) {
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(5)));
        // The 9,000 bytes of the refused file arrive anyway and have to be read and dropped. Left
        // unread, they would be taken for the next name or length.
        d.sendRaw(BackupDevice::uploadFile("d1", longName, pattern(9000, 'x'), 1000) +
                  BackupDevice::uploadFile("d2", tooLong, "refused too") +
                  BackupDevice::uploadFile("d3", U + "/kept", "kept data") + BackupDevice::uint32(0));
        d.receiveStatus(&code);
        // The stream stayed in step: the next message is understood.
        d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/next")));
        d.receiveStatus(&after);
    });
    EXPECT_EQ(code, -14);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/kept"), "kept data");
    EXPECT_TRUE(rig.canaryIntact());
}

TEST(MessageLoop, ZeroLengthBlockEndsTheStream)
{
    LoopRig rig;
    int code = -1, after = -1;
    rig.run([&](BackupDevice& d) {
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(5)));
        // The zero stands where the first block's length is due, and no second zero follows. The
        // client must take it as the end of the stream and answer; if it waited for another name,
        // it would swallow the next message.
        d.sendRaw(BackupDevice::name("d") + BackupDevice::name(U + "/empty") + BackupDevice::uint32(0));
        d.receiveStatus(&code);
        d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/next")));
        d.receiveStatus(&after);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(after, 0);
}

// The path is acceptable here, and it is opening the file that fails. The data must be drained
// just as for a refused name, and the next file stored.
TEST(MessageLoop, UnwritableFileDrainsAndAnswersAnError)
{
    LoopRig rig;
    ASSERT_EQ(::mkdir(rig.backupDir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((rig.backupDir + "/taken").c_str(), 0700), 0);  // a folder where the file would go
    int code = 0, after = -1;
    Value status;
    rig.run([&](BackupDevice& d) {
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(5)));
        d.sendRaw(BackupDevice::uploadFile("d1", U + "/taken", pattern(20000, 'q')) +
                  BackupDevice::uploadFile("d2", U + "/fine", "fine") + BackupDevice::uint32(0));
        d.receiveStatus(&code, &status);
        d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(U + "/next")));
        d.receiveStatus(&after);
    });
    EXPECT_EQ(code, -14);
    ASSERT_EQ(status.size(), 4u);
    // The payload is keyed by the path as the device sent it, with the udid in front, not by the
    // path on disk.
    EXPECT_NE(status.elements()[3].find(U + "/taken"), nullptr);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/fine"), "fine");
}

// Ignored messages get no answer, so the script does not wait for one. The four known requests
// with bad arguments each get -14, and a final result of 0 shows that the loop outlived them all.
TEST(MessageLoop, MalformedMessagesAreAnsweredOrIgnored)
{
    LoopRig rig;
    std::vector<int> codes;
    const int rc = rig.run([&](BackupDevice& d) {
        int code = 0;
        // The length matches the 7 bytes of text, so the framing is right and only the content is
        // bad. That is why the loop can skip it and go on.
        d.sendRaw(BackupDevice::uint32(7) + "garbage");          // not a property list: ignored
        d.send(Value::dictionary());                             // root not an array: ignored
        d.send(BackupDevice::message("DLMessageMoveItems", Value::string("not a dictionary")));
        d.receiveStatus(&code);
        codes.push_back(code);
        d.send(BackupDevice::message("DLMessageRemoveItems", Value::integer(3)));
        d.receiveStatus(&code);
        codes.push_back(code);
        d.send(BackupDevice::message("DLContentsOfDirectory"));  // no path at all
        d.receiveStatus(&code);
        codes.push_back(code);
        // The outer shape is right this time; the destination is a number instead of a path.
        Value moves = Value::dictionary();
        moves.set(U + "/a", Value::integer(1));
        d.send(BackupDevice::message("DLMessageMoveItems", moves));
        d.receiveStatus(&code);
        codes.push_back(code);
        d.send(BackupDevice::message("DLMessageSomethingNew"));  // unknown: ignored
        backuptest::finishScript(d);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(codes, (std::vector<int>{-14, -14, -14, -14}));
}

// A message nested past the property-list depth limit overflowed the stack
// of libplist's reader; now it ends the backup, while one just within the
// limit is an unknown message like any other.
TEST(MessageLoop, DeeplyNestedMessageEndsTheLoop)
{
    // The pairs 256 and 257 pin the limit on both sides, for the binary and the XML form alike.
    // The very deep ones are there to show that the depth is refused without recursing through it.
    const struct {
        int depth;
        bool binary;
        int result;
    } cases[] = {{256, true, 0},      {256, false, 0},     {257, true, CMB2MessageLoop::kNoResult},
                 {257, false, CMB2MessageLoop::kNoResult}, {100000, true, CMB2MessageLoop::kNoResult},
                 {200000, false, CMB2MessageLoop::kNoResult}};
    for (const auto& c : cases) {
        LoopRig rig;
        const std::string bytes =
            fixtures::nestedPlist(fixtures::NestedRoot::Message, c.depth, c.binary, "DLMessageDeep");
        const int rc = rig.run([&](BackupDevice& d) {
            // Sent raw with its own length in front, so the prepared bytes reach the client
            // exactly as they are.
            d.sendRaw(BackupDevice::uint32(uint32_t(bytes.size())) + bytes);
            // For a depth within the limit this brings the loop to result 0. Past the limit the
            // loop has already given up, and the run ends in kNoResult.
            backuptest::finishScript(d);
        });
        EXPECT_EQ(rc, c.result) << c.depth << (c.binary ? " binary" : " XML");
    }
}

// A length comes from the device and must not be believed before the data arrives. Both lengths
// here are close to 4 GiB, with only a few bytes behind them.
TEST(MessageLoop, HugeLengthsDoNotAllocate)
{
    LoopRig rig;
    EXPECT_EQ(rig.run([](BackupDevice& d) { d.sendRaw(BackupDevice::uint32(0xFFFFFFF0u) + "xx"); }),
              CMB2MessageLoop::kNoResult)
        << "a message over 16 MiB is a protocol error";

    LoopRig rig2;
    EXPECT_EQ(rig2.run([](BackupDevice& d) {
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(1)));
        // The length counts the code byte, so this block promises 4,294,967,294 bytes of data. An
        // upload block may be large, so it has to be read piece by piece rather than into one
        // buffer of that size.
        d.sendRaw(BackupDevice::name("d") + BackupDevice::name(U + "/huge") + BackupDevice::uint32(0xFFFFFFFFu) +
                  char(12) + "only a few bytes");
    }), CMB2MessageLoop::kNoResult) << "the stream ends inside the block: the backup fails";
}

TEST(MessageLoop, DeviceUnpluggedMidUploadEndsAtOnce)
{
    LoopRig rig;
    const auto start = std::chrono::steady_clock::now();
    const int rc = rig.run([](BackupDevice& d) {
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(1)));
        // The first file is complete; the second promises 100,001 bytes, one for the code and
        // 100,000 of data, and delivers 5,000. This separates what must stay from what must go.
        d.sendRaw(BackupDevice::uploadFile("w", U + "/whole", "whole file") + BackupDevice::name("d") +
                  BackupDevice::name(U + "/cut") + BackupDevice::uint32(100001) + char(12) +
                  std::string(5000, 'z'));
        ::shutdown(d.fd(), SHUT_RDWR);  // the cable is pulled
    });
    EXPECT_EQ(rc, CMB2MessageLoop::kNoResult);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "no waiting on a dead link";
    EXPECT_FALSE(isFile(rig.backupDir + "/cut")) << "the partial file is removed";
    EXPECT_EQ(testsupport::readFile(rig.backupDir + "/whole"), "whole file") << "a finished file stays";
}

// A stop in the middle of a file's data, and one between its blocks.
TEST(MessageLoop, StopMidUploadRemovesThePartialFile)
{
    // In the first the loop waits for the other 95,000 bytes of a block. In the second the block
    // is complete and it waits for the next length. The stop has to be noticed in both waits.
    const std::string partial[] = {
        BackupDevice::uint32(100001) + char(12) + std::string(5000, 'z'),
        BackupDevice::block(12, std::string(3000, 'y')),
    };
    for (const std::string& tail : partial) {
        LoopRig rig;
        // The delay gives the loop time to take in the bytes and start the file. A stop set at
        // once could end the run before there was a partial file to remove.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            rig.stop = true;
        });
        const int rc = rig.run([&](BackupDevice& d) {
            d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(1)));
            d.sendRaw(BackupDevice::name("d") + BackupDevice::name(U + "/Snapshot/cut") + tail);
            // Waiting here keeps the device's end open. If the script returned, the link would
            // close and the loop might end for that reason instead of the stop.
            char byte;
            ::recv(d.fd(), &byte, 1, 0);  // the rest never comes
        });
        // The thread uses rig by reference, and a std::thread destroyed without a join ends the
        // process.
        stopper.join();
        EXPECT_EQ(rc, CMB2MessageLoop::kNoResult);
        EXPECT_FALSE(isFile(rig.backupDir + "/Snapshot/cut")) << "the partial file is removed";
    }
}

// A file whose write fails part way is not kept either.
TEST(MessageLoop, FailedWriteRemovesThePartialFile)
{
    LoopRig rig;
    int code = 0;
    // Files of this process may not grow past 100,000 bytes while the loop runs.
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Only the soft limit is lowered. The hard limit stays, so that the old value can be put back
    // without special rights.
    const struct rlimit small = {100000, before.rlim_max};
    // By default this signal kills the process when a file would pass the limit. Ignored, it lets
    // the write fail with EFBIG, which is the error the loop has to handle.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    rig.run([&](BackupDevice& d) {
        d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(1)));
        // 300,000 bytes against a limit of 100,000: the failure comes after part of the file is on
        // disk, and the rest must still be drained before the status.
        d.sendRaw(BackupDevice::uploadFile("d", U + "/toobig", pattern(300000, 'f'), 65536) +
                  BackupDevice::uint32(0));
        d.receiveStatus(&code);
    });
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    // The limit and the signal belong to the whole process, so both are put back before anything
    // is checked.
    EXPECT_EQ(code, -14) << "the device hears of the failed write";
    EXPECT_FALSE(isFile(rig.backupDir + "/toobig"));
}

TEST(MessageLoop, StopWhileTheDeviceIsSilent)
{
    LoopRig rig;
    // Atomic because the script sets it while the loop is running and the test reads it
    // afterwards.
    std::atomic<bool> deviceDone{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rig.stop = true;
    });
    const int rc = rig.run([&](BackupDevice& d) {
        char byte;
        // Silent until the client's side closes: never answers.
        ::recv(d.fd(), &byte, 1, 0);
        // Reached only when recv returns. As the client has nothing to answer, that shows it let
        // go of the connection after the stop.
        deviceDone = true;
    });
    stopper.join();
    EXPECT_EQ(rc, CMB2MessageLoop::kNoResult);
    EXPECT_TRUE(deviceDone);
}

// Three ways for the device to end a session. An ordinary error code such as 105 is passed through
// as the result, while the wrong password gets a value of its own so that callers can tell it
// apart.
TEST(MessageLoop, DeviceErrorAndInvalidPassword)
{
    LoopRig rig;
    EXPECT_EQ(rig.run([](BackupDevice& d) {
        Value result = Value::dictionary();
        result.set("ErrorCode", Value::integer(105));
        result.set("ErrorDescription", Value::string("Not enough space"));
        d.send(BackupDevice::message("DLMessageProcessMessage", result));
    }), 105);
    LoopRig rig2;
    EXPECT_EQ(rig2.run([](BackupDevice& d) {
        Value result = Value::dictionary();
        // Both the code and the text speak of the password here, so this test does not show which
        // of the two the loop goes by.
        result.set("ErrorCode", Value::integer(207));
        result.set("ErrorDescription", Value::string("Invalid password given"));
        d.send(BackupDevice::message("DLMessageProcessMessage", result));
    }), CMB2MessageLoop::kInvalidPassword);
    LoopRig rig3;
    // A disconnect with no result message before it must not count as success, even though the
    // device closed the session in good order.
    EXPECT_EQ(rig3.run([](BackupDevice& d) { d.send(BackupDevice::message("DLMessageDisconnect")); }),
              CMB2MessageLoop::kNoResult);
}

}  // namespace
