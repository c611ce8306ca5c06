// Requests of panels and hosts on the running printer (printcored over
// mechsim): what the pen's temperature request answers, a firmware request
// for a file that is no archive, and the images a host downloads.
#include "printer_rig.h"
#include "wire_client.h"

#include "job_parser.h"
#include "protocol_devsub.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The pen's TSR value and temperature answer what the pen and the driver
// read, after a page heated the pen; they were 0 and 0.
TEST(Requests, ThePensTemperatureRequestAnswersWhatTheDriverRead)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    ASSERT_EQ(rig.control("set pen-temp 52"), "ok");
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "60"}, 90000), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();

    CWireClient panel(kPanelPort);
    const uint32_t body[4] = {DevSub_GetTsrTemp, 0, 0, 0};
    _VorelPacketT reply{};
    ASSERT_TRUE(panel.ask(CMD_DEV, &reply, body, sizeof body)) << rig.logs();
    const _DevSub_TsrTempReply_ temp = PacketRecord<_DevSub_TsrTempReply_>(reply);
    EXPECT_EQ(temp.SubCmd, int32_t(DevSub_GetTsrTemp));
    EXPECT_EQ(temp.Tsr, 52);
    EXPECT_EQ(temp.Temperature, 52);
}

// A FIFO on a stick named as the firmware archive is refused at once: both
// ports go on answering (the copy waited for a writer that never came and
// held them), and nothing is prepared.
TEST(Requests, AFirmwareRequestForAFifoIsRefusedAndBothPortsAnswer)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    rig.writeFile("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    QDir().mkpath(QString::fromStdString(rig.file("/run/media/sda1")));
    ASSERT_EQ(::mkfifo(rig.file("/run/media/sda1/update.tar.gz").c_str(), 0644), 0);

    _Usb_FW_Version_ fw{};
    std::strcpy(fw.strFwFilePath, "/run/media/sda1/update.tar.gz");
    std::strcpy(fw.strFWVersion, "9.9");
    CWireClient panel(kPanelPort, 10000);
    _VorelPacketT reply{};
    ASSERT_TRUE(panel.ask(CMD_UPDATE_FW, &reply, &fw, sizeof fw)) << rig.logs();
    EXPECT_TRUE(rig.waitForServerLog("is no regular file: refused")) << rig.why();
    for (uint16_t port : {kPanelPort, kHostPort}) {
        CWireClient client(port, 10000);
        _Prn_Status status{};
        EXPECT_TRUE(client.status(&status)) << port << rig.logs();
    }
    EXPECT_NE(rig.state(), PRT_FWUPDATE);
    EXPECT_NE(rig.block()->status.service_request, PRT_FWUPDATE);
    EXPECT_TRUE(rig.readFile("/tmp/update.tar.gz").empty());
}

// A host's downloads stay within what one client may hold, and go when the
// host goes: the slot files under "/tmp" are removed.
TEST(Requests, AHostsDownloadsAreBoundedAndGoWhenItLeaves)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const QString tmp = QString::fromStdString(rig.file("/tmp"));
    const auto slotFiles = [&] {
        return QDir(tmp).entryList({QStringLiteral("downloadimg*.bmp")}, QDir::Files);
    };
    {
        CWireClient host(kHostPort);
        // 30 MiB each, rows of 4096 pixels: two fit, the third does not.
        const uint32_t width = 4096, height = 2560, size = width * 3 * height;
        const std::string pixels(size, '\x33');
        for (uint32_t slot = 0; slot < 3; ++slot) {
            _VorelPacketT frame = MakePacket(CMD_DOWNLOAD_IMAGE);
            const uint32_t body[4] = {width, height, size, slot};
            SetPacketBody(&frame, body, sizeof body);
            ASSERT_TRUE(host.send(frame));
            ASSERT_TRUE(host.send(pixels));
        }
        _Prn_Status status{};
        ASSERT_TRUE(host.status(&status)) << rig.logs();
        EXPECT_EQ(slotFiles(), (QStringList{"downloadimg0.bmp", "downloadimg1.bmp"}));
        EXPECT_TRUE(rig.waitForServerLog("download of 31457280 bytes to slot 2 refused")) << rig.why();
    }
    EXPECT_TRUE(pollUntil([&] { return slotFiles().isEmpty(); }, 30000, 50)) << slotFiles().join(' ').toStdString();
}

}  // namespace
