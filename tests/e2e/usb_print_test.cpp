// Pages and files from a USB host: the gadget stand-in in mechsim hands them
// to the print server as the gadget driver does, and the page comes out of
// the simulated printer like one from the network.
#include "printer_rig.h"
#include "sample_page.h"
#include "wire_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

TEST(UsbPrint, AUsbPageComesOutAsAPieceAfterTheThreePrintRecords)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const size_t before = rig.pieces().size();
    const uint32_t printed = rig.block()->status.printed_pages;
    const std::string page = rig.file("/page.png");
    ASSERT_TRUE(MakeSamplePage(SamplePageDefaultWidth(300), 240, 300).save(QString::fromStdString(page)));

    std::string err;
    ASSERT_EQ(rig.usbHost({"page", page}, &err), 0) << err << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));
    EXPECT_FALSE(QImage(QString::fromStdString(rig.pieces()[before])).isNull());
    EXPECT_EQ(rig.block()->status.printed_pages, printed + 1);

    // the print records went out in their order: prepare, buffer, end
    const std::string log = rig.sim().err();
    const size_t prepare = log.find("mechsim: record 0xa0");
    const size_t buffer = log.find("mechsim: record 0xa1", prepare);
    const size_t end = log.find("mechsim: record 0xa2", buffer);
    EXPECT_NE(prepare, std::string::npos);
    EXPECT_NE(buffer, std::string::npos);
    EXPECT_NE(end, std::string::npos);
}

// The board (mechsim, and with it the USB gadget) killed and started again
// under the running print server: a USB host's page is taken and printed
// as before, without printcored being started again.
TEST(UsbPrint, AUsbPagePrintsAfterTheBoardIsStartedAgain)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    EXPECT_EQ(rig.stopSim(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(rig.startSim()) << rig.why();
    // back once it takes pages again, as a host on the network sees it
    ASSERT_TRUE(pollUntil(
        [] {
            CWireClient panel(kPanelPort);
            _Prn_Status status{};
            return panel.status(&status) && status.PrinterStatus == PRN_STATUS_READY
                   && status.AcceptFlags == PRN_ACCEPT_PAGE;
        },
        120000, 50))
        << rig.logs();
    const std::string page = rig.file("/page.png");
    ASSERT_TRUE(MakeSamplePage(SamplePageDefaultWidth(300), 240, 300).save(QString::fromStdString(page)));

    std::string err;
    ASSERT_EQ(rig.usbHost({"page", page}, &err), 0) << err << rig.why();
    ASSERT_TRUE(rig.waitForPieces(1)) << rig.why();
    EXPECT_FALSE(QImage(QString::fromStdString(rig.pieces()[0])).isNull());
    EXPECT_FALSE(rig.server().finished());
}

// The file lands in the download folder, replacing a link planted there
// under its name (the settings it led to stay as they were); the printer
// stays ready and prints the next page.
TEST(UsbPrint, ACommand210FileLandsAtItsTarget)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    QDir().mkpath(QString::fromStdString(rig.file("/root/home")));     // as on the printer
    const std::string settings = rig.readFile("/home/root/vorelsettings.ini");
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(QFile::link(QString::fromStdString(rig.file("/home/root/vorelsettings.ini")),
                            QString::fromStdString(rig.file("/root/home/upload.bin"))));
    const std::string source = rig.file("/upload.bin");
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i * 7));
    {
        QFile f(QString::fromStdString(source));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::string err;
    ASSERT_EQ(rig.usbHost({"file", source, "upload.bin"}, &err), 0) << err;
    const QString target = QString::fromStdString(rig.file("/root/home/upload.bin"));
    ASSERT_TRUE(pollUntil([&] { QFile f(target); return f.open(QIODevice::ReadOnly) && f.readAll() == bytes; },
                          30000, 10))
        << rig.logs();
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(rig.readFile("/home/root/vorelsettings.ini"), settings);

    // Nothing waits for an update: the printer is ready and prints.
    EXPECT_TRUE(rig.waitForServerLog("FILECMD : /root/home/upload.bin stored")) << rig.why();
    const bool ready = pollUntil([&] { return rig.state() == PRT_READY; }, 60000, 10);
    EXPECT_TRUE(ready) << "state " << int(rig.state());
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "60"}, 90000), 0) << rig.why();
    EXPECT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    EXPECT_EQ(rig.server().err().find("update.tar.gz doesn't exsited"), std::string::npos);
}

}  // namespace
