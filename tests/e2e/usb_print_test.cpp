// Pages and files from a USB host: the gadget stand-in in mechsim hands them
// to the print server as the gadget driver does, and the page comes out of
// the simulated printer like one from the network.
#include "printer_rig.h"
#include "sample_page.h"

#include <QDir>
#include <QFile>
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

TEST(UsbPrint, ACommand210FileLandsAtItsTarget)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    QDir().mkpath(QString::fromStdString(rig.file("/root/home")));     // as on the printer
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
}

}  // namespace
