// The Ukt screen's firmware button against printcored over mechsim: the
// stick's file reaches the print server's update archive byte for byte, the
// strip shows the printer updating from the print server's own state, and
// the update script is started with the version taken from the file name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "panel_e2e_fixture.h"
#include "process_runner.h"
#include "tavo_path.h"

namespace {

constexpr int VENDOR_UKT = 2;
constexpr int MECHSIM_SPEED = 8;
constexpr int DIVISOR = 100;   // the 100 s of progress take about one
constexpr uint8_t PRINTER_STATE_UPDATING_FW = 11;
const char kStickFile[] = "/run/media/sda1/firmware_20200722001_an.tvfw";

bool WriteRootFile(const QString& logical, const QByteArray& bytes, bool executable = false)
{
    const QString file = tavo::path(logical);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

class UktFirmwareEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override { ASSERT_TRUE(StartPanel(VENDOR_UKT, MECHSIM_SPEED)) << Logs(); }
    void TearDown() override
    {
        CPanelTime::SetDivisor(1);
        CPanelEndToEnd::TearDown();
    }
    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
};

TEST_F(UktFirmwareEndToEnd, TheStickFileReachesThePrintServerWhichUpdatesWithItsVersion)
{
    QByteArray image;
    for (int i = 0; i < 70000; ++i)
        image.append(static_cast<char>((i * 131) ^ (i >> 8)));
    // The printer's /tmp, where the print server puts the archive.
    ASSERT_TRUE(QDir().mkpath(tavo::path(QStringLiteral("/tmp"))));
    ASSERT_TRUE(WriteRootFile(QStringLiteral("/etc/mtab"), "/dev/sda1 /run/media/sda1 vfat rw 0 0\n"));
    ASSERT_TRUE(WriteRootFile(QString::fromLatin1(kStickFile), image));
    // Stands in for the installer; it does not say it finished, so the
    // print server does not restart the printer.
    ASSERT_TRUE(WriteRootFile(QStringLiteral("/usr/bin/fwupdate.sh"), "#!/bin/sh\necho \"installing $1\"\n", true));

    const QString updating = CUILanguage::get_gui_str(GUI_STR_PRINTER) + QLatin1Char(' ') +
                             CUILanguage::get_printer_sts_str(PRINTER_STATE_UPDATING_FW);
    ASSERT_EQ(updating, "PRINTER Updating Firmware");
    OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    CPanelTime::SetDivisor(DIVISOR);
    auto* button = m_pScreen->findChild<QPushButton*>(QStringLiteral("btnFWUpgrade"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_FALSE(button->isEnabled());

    QFile archive(tavo::path(QStringLiteral("/tmp/update.tar.gz")));
    ASSERT_TRUE(WaitUntil([&] { return archive.exists(); }, WAIT_MS)) << Logs();
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), image) << "the same bytes";

    // The screen wrote the line itself after its progress; the next status
    // replies must say the same from the print server's state.
    QLabel* strip = m_pScreen->findChild<QLabel*>(QStringLiteral("lbl_PrinterStatus"));
    strip->setText(QString());
    ASSERT_TRUE(WaitUntil([&] { return strip->text() == updating; }, WAIT_MS))
        << strip->text().toStdString() << "\n" << Logs();
    EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState, PRINTER_STATE_UPDATING_FW);

    ASSERT_TRUE(WaitUntil(
        [] {
            for (const QStringList& call : tavo::recordedCommands())
                if (call.value(0) == QLatin1String("/usr/bin/fwupdate.sh"))
                    return true;
            return false;
        },
        WAIT_MS))
        << Logs();
    QList<QStringList> updates;
    for (const QStringList& call : tavo::recordedCommands())
        if (call.value(0) == QLatin1String("/usr/bin/fwupdate.sh"))
            updates << call;
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0], (QStringList{"/usr/bin/fwupdate.sh", "2020-07-22_001"}));
}

}  // namespace
