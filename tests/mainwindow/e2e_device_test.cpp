// The device road of the whole program, offscreen: the real window over the
// real device layer (libimobiledevice) and the backup library's stand-in,
// against the emulator of usbmuxd, lockdownd and the backup service. The
// emulated device uploads a fixture backup, holding at 40 % until the test
// lets it go on.

#include "backupdevice.h"
#include "backupnames.h"
#include "cdevicebackupuselib.h"
#include "devemu.h"
#include "emudevice.h"
#include "izelutil.h"
#include "messagedialog.h"
#include "guitest.h"
#include "processbar.h"
#include "windowrig.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using plist::Value;
using windowtest::WindowRig;

const std::string kUdid = "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00";

class DeviceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixtures::writeBackup(staging.path(), windowtest::smallBackup("Ann's iPhone", kUdid)));
        content = windowtest::filesOf(QString::fromStdString(staging.path() + "/" + kUdid));
        ASSERT_FALSE(content.empty());
        ASSERT_TRUE(emu.start());
        emu.exportAddress();
        emu.addDevice(kUdid);
        emu.setValue(kUdid, "DeviceName", Value::string("Ann's iPhone"));
        emu.setService(kUdid, "com.apple.mobilebackup2", [this](int fd) { windowtest::backupScript(fd, kUdid, content, &gate); });
        ASSERT_TRUE(rig.open());
    }
    void TearDown() override
    {
        gate.open();
        rig.close();
    }

    MainWindow& w() { return rig.w(); }
    ProcessBar* bar() { return w().m_ConnectWidget->m_processBar; }

    // Plugs the device in and waits for the connecting page to show 40 %.
    bool plugAndWaitForProgress()
    {
        emu.attach(kUdid);
        return testsupport::waitFor([&] { return w().m_sourceMode == 1; }, 30000) &&
               testsupport::waitFor([&] { return bar()->fillWidth() > 0; }, 60000);
    }

    testsupport::TempDir staging;
    std::map<std::string, std::string> content;
    devemu::Emulator emu;
    windowtest::Gate gate;
    WindowRig rig;
};

TEST_F(DeviceEndToEnd, PlugInBackupAndResults)
{
    ASSERT_TRUE(plugAndWaitForProgress());
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_TRUE(bar()->isVisibleTo(w().m_ConnectWidget));
    EXPECT_NEAR(bar()->fillWidth(), bar()->width() * 0.4, 1);
    EXPECT_TRUE(w().m_comboBox->isHidden());

    gate.open();
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_lastDeviceState == BACKUP_OVER; }, 60000));
    ASSERT_TRUE(rig.waitForResults());
    EXPECT_EQ(rig.page(), "chats");
    EXPECT_GE(w().m_whatsAppwidget->getItemCounts(), 1);
    const std::string kept = rig.root() + "Corvane_" + kUdid;
    EXPECT_EQ(QIZelUtil::s_BackupPath.toStdString(), kept);
    EXPECT_EQ(QIZelUtil::s_backupID.toStdString(), kUdid);
    EXPECT_TRUE(w().m_labiOSInfo->text().startsWith("Name: Ann's iPhone's iPhone 5   WhatsAppID:+1 555 0100"));
    w().OnBtnContact();
    EXPECT_EQ(rig.page(), "contacts");
    EXPECT_FALSE(w().m_labiOSInfo->isHidden());
}

TEST_F(DeviceEndToEnd, UnplugMidBackup)
{
    ASSERT_TRUE(plugAndWaitForProgress());
    emu.detach(kUdid);
    ASSERT_TRUE(testsupport::waitFor([&] { return w().m_sourceMode == -1; }, 30000));
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_FALSE(bar()->isVisibleTo(w().m_ConnectWidget));
    EXPECT_FALSE(w().m_comboBox->isHidden());
    EXPECT_FALSE(w().m_backupPollTimer->isActive());
    ASSERT_TRUE(testsupport::waitFor([] { return !g_DeviceBackup.IsBackuping(); }, 60000));
    gate.open();
    QTest::qWait(3 * MainWindow::kBackupPollMs);
    EXPECT_EQ(w().m_lastDeviceState, DIS_CONNECT);
    EXPECT_EQ(rig.page(), "connecting");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.root() + kUdid + "_user")));
}

// The device's side of a backup that fails after some files have moved
// from the snapshot into the backup.
void failingScript(int fd)
{
    using devemu::BackupDevice;
    BackupDevice d(fd);
    std::string request;
    if (!d.handshake() || !d.receiveRequest(&request))
        return;
    int code = 0;
    d.send(BackupDevice::message("DLMessageCreateDirectory", Value::string(kUdid + "/Snapshot")));
    d.receiveStatus(&code);
    Value moves = Value::dictionary();
    std::string stream;
    for (const std::string name : {"Manifest.plist", backupnames::ADDRESS_BOOK}) {
        stream += BackupDevice::uploadFile("HomeDomain-" + name, kUdid + "/Snapshot/" + name, "new " + name);
        moves.set(kUdid + "/Snapshot/" + name, Value::string(kUdid + "/" + name));
    }
    d.send(BackupDevice::message("DLMessageUploadFiles", Value::array(), Value::real(30.0)));
    d.sendRaw(stream + BackupDevice::uint32(0));
    d.receiveStatus(&code);
    d.send(BackupDevice::message("DLMessageMoveItems", moves));
    d.receiveStatus(&code);
    Value result = Value::dictionary();
    result.set("ErrorCode", Value::integer(-4));
    d.send(BackupDevice::message("DLMessageProcessMessage", result));
    Value goodbye;
    d.receive(&goodbye);
}

// A second backup of the device that fails after part of its files moved
// into place: the kept copy of the first backup stays byte for byte as it
// was, the user's own backup comes back, the user is told, and the list is
// usable again.
TEST_F(DeviceEndToEnd, FailedSecondBackupLeavesTheKeptCopyAsItWas)
{
    fixtures::Backup first = windowtest::smallBackup("Ann's iPhone", kUdid);
    first.folder = "Corvane_" + kUdid;
    std::string keptFolder;
    ASSERT_TRUE(rig.add(first, &keptFolder));
    ASSERT_TRUE(testsupport::writeFile(keptFolder + CDeviceBackupUseLib::keptMarker(), kUdid));
    ASSERT_TRUE(rig.add(windowtest::smallBackup("Ann's own backup", kUdid)));
    const QString kept = QString::fromStdString(rig.root() + "Corvane_" + kUdid);
    const QString user = QString::fromStdString(rig.root() + kUdid);
    const auto keptBefore = windowtest::filesOf(kept);
    const auto userBefore = windowtest::filesOf(user);
    ASSERT_FALSE(keptBefore.empty());
    emu.setService(kUdid, "com.apple.mobilebackup2", failingScript);

    QString text;
    bool listShown = false;
    guitest::ModalCloser closer([&](QDialog* dialog) {
        if (auto* box = qobject_cast<MessageDialog*>(dialog))
            text = box->m_labMeg->text();
        listShown = !w().m_comboBox->isHidden();
    }, nullptr, 120000);
    emu.attach(kUdid);
    ASSERT_TRUE(testsupport::waitFor([&] { return closer.seen(); }, 120000));
    EXPECT_EQ(text, QString("The device could not be backed up."));
    EXPECT_TRUE(listShown);
    EXPECT_EQ(windowtest::filesOf(kept), keptBefore);
    EXPECT_EQ(windowtest::filesOf(user), userBefore);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(rig.root() + kUdid + "_user")));
    EXPECT_EQ(w().m_sourceMode, -1);
    EXPECT_EQ(rig.page(), "connecting");
}

}  // namespace
