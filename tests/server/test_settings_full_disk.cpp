// Printer settings changed while the settings disk is full: the panel's
// status and the settings read-back show that they are not stored, the files keep the values they
// had, and once there is room again the retry stores the change and the
// status clears.
// The settings folder of the test's root is a small tmpfs in a mount
// namespace of this test's own; where the machine allows neither, the test
// is skipped.
#include "job_parser_fixture.h"

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

class SettingsFullDisk : public JobParserTest
{
protected:
    void SetUp() override
    {
        JobParserTest::SetUp();
        if (::unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "the mounts cannot be made private: " << std::strerror(errno);
        m_Disk = QFile::encodeName(m_Root.file("/home/root"));
        if (::mount("tavolin-settings", m_Disk.constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "no tmpfs for the settings: " << std::strerror(errno);
        m_bMounted = true;
    }
    void TearDown() override
    {
        if (m_bMounted)
            ::umount2(m_Disk.constData(), MNT_DETACH);
        JobParserTest::TearDown();
    }

    // Fills the disk to its last block.
    void fill()
    {
        QFile filler(m_Root.file("/home/root/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
        const QByteArray block(512, 'f');
        while (filler.write(block) > 0) {
        }
        filler.close();
        struct statvfs fs;
        ASSERT_EQ(::statvfs(m_Disk.constData(), &fs), 0);
        ASSERT_EQ(fs.f_bavail, 0u);
    }

    QByteArray setRequest(quint8 quality, quint16 sleep)
    {
        _Printer_Settings_ ps;
        std::memset(&ps, 0, sizeof(ps));
        ps.Quality = quality;
        ps.CutOption = PS_CUT_EVERY_PAGE;
        ps.SleepModeTime = sleep;
        return frame(CMD_SET_PRINTER_SETTINGS, recordBytes(ps));
    }

    _Printer_Settings_ reportedSettings()
    {
        m_Writes.clear();
        feed(frame(CMD_GET_PRINTER_SETTINGS));
        EXPECT_EQ(m_Writes.size(), 1);
        return PacketRecord<_Printer_Settings_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()));
    }

    quint32 reportedErrorBits()
    {
        m_Writes.clear();
        feed(frame(CMD_GETSTATUS1));
        EXPECT_EQ(m_Writes.size(), 1);
        return PacketRecord<_GetStatus2Body_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()))
            .ErrorBits;
    }

    QByteArray m_Disk;
    bool m_bMounted = false;
};

// Run once over settings stored before and once with no settings file yet
// (the settings library then forgets the unwritten keys at once).
TEST_F(SettingsFullDisk, AChangeThatCannotBeStoredIsShownAndStoredOnceThereIsRoom)
{
    for (const bool storedFirst : {true, false}) {
        SCOPED_TRACE(storedFirst ? "settings stored before" : "no settings file yet");
        QFile::remove(m_Root.file("/home/root/vorelsettings.ini"));
        QFile::remove(m_Root.file("/home/root/vendor.ini"));
        QFile::remove(m_Root.file("/home/root/vorelcfg.ini"));
        g_AppConfig = settings_app();
        if (storedFirst) {
            feed(setRequest(PS_QUALITY_LOW, 600));
            ASSERT_FALSE(g_AppConfig.LastSaveFailed());
            ASSERT_EQ(reportedErrorBits() & STATUS_ERR_SETTINGS_NOT_STORED, 0u);
        }
        const QByteArray stored = m_Root.read("/home/root/vorelsettings.ini");
        EXPECT_EQ(stored.isEmpty(), !storedFirst);

        fill();
        m_Log.clear();
        feed(setRequest(PS_QUALITY_HIGH, 1200));
        EXPECT_TRUE(g_AppConfig.LastSaveFailed());
        EXPECT_TRUE(m_Log.contains("[RIR][ERROR]Settings_save: the settings could not be stored"));
        EXPECT_EQ(m_Root.read("/home/root/vorelsettings.ini"), stored);
        // The panel's status shows it; the printer state stays as it was.
        const quint8 state = block()->status.state;
        EXPECT_EQ(reportedErrorBits(), STATUS_ERR_SETTINGS_NOT_STORED);
        EXPECT_EQ(block()->status.state, state);
        // Still no room: another change reloads the settings and fails as
        // well, the retry fails, and the change stays in use.
        _PrintOpt_ opt;
        std::memset(&opt, 0, sizeof(opt));
        opt.PaperWidth = 1180;
        opt.PaperWidthType = 3;
        feed(frame(CMD_SET_PRINTOPT, recordBytes(opt)));
        EXPECT_FALSE(g_AppConfig.RetrySave());
        EXPECT_EQ(m_Root.read("/home/root/vorelsettings.ini"), stored);
        EXPECT_EQ(reportedErrorBits(), STATUS_ERR_SETTINGS_NOT_STORED);
        // The read-back shows the change in use, and that it is not stored.
        const _Printer_Settings_ unstored = reportedSettings();
        EXPECT_EQ(unstored.SleepModeTime, 1200);
        EXPECT_EQ(unstored.Quality, PS_QUALITY_HIGH);
        EXPECT_EQ(unstored.NotStored, 1);

        // With room again another program stores a key of its own first; the
        // retry stores this program's changes beside it and the bit goes.
        ASSERT_TRUE(QFile::remove(m_Root.file("/home/root/filler")));
        {
            QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
            other.setValue("PRINTERSETTINGS/LOADPOS", 900);
        }
        EXPECT_TRUE(g_AppConfig.RetrySave());
        EXPECT_EQ(reportedErrorBits(), 0u);
        const _Printer_Settings_ now = reportedSettings();
        EXPECT_EQ(now.SleepModeTime, 1200);
        EXPECT_EQ(now.Quality, PS_QUALITY_HIGH);
        EXPECT_EQ(now.CutOption, PS_CUT_EVERY_PAGE);
        EXPECT_EQ(now.NotStored, 0);
        QSettings file(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        EXPECT_EQ(file.value("PRINTERSETTINGS/SLEEPTIME").toInt(), 1200);
        EXPECT_EQ(file.value("PRINTERSETTINGS/PRINTQUALITY").toInt(), PS_QUALITY_HIGH);
        EXPECT_EQ(file.value("PRINTERSETTINGS/CUTTINGOPT").toInt(), PS_CUT_EVERY_PAGE);
        EXPECT_EQ(file.value("PRINTERSETTINGS/USERPAPERWIDTH").toInt(), 1180);
        EXPECT_EQ(file.value("PRINTERSETTINGS/LOADPOS").toInt(), 900);

        // Stored, nothing is pending: the files' values are loaded again.
        {
            QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
            other.setValue("PRINTERSETTINGS/SLEEPTIME", 333);
        }
        g_AppConfig.Settings_load();
        EXPECT_EQ(g_AppConfig.m_SleepTime, 333);
    }
}

}  // namespace
