// pagesend as a host runs it, against a fake printer on loopback: what it
// sends for a page, how it waits for a printer that takes no page yet, and
// that every way a page can fail to arrive ends in its own non-zero exit.
#include "fake_print_server.h"
#include "icc_profile_path.h"
#include "page_sender.h"
#include "picture_fixtures.h"
#include "tavo_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef PAGESEND_PATH
#error "PAGESEND_PATH names the program under test"
#endif

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

struct SenderRun {
    int Exit = -1;
    QString Out, Err;
    qint64 Ms = 0;
};

// A printer as a host sees it on its port: the short status reply to 0, 7
// and 8, the job counters in the reply to 24, and the copies of every page
// it takes counted there.
class FakePrinter
{
public:
    FakePrinter()
    {
        m_Server.Listen(0);
        for (uint32_t command : {CMD_GETSTATUS, CMD_START_DOC, CMD_END_DOC})
            m_Server.SetReply(command, [this](const CFakeFrame &f) { return statusReply(f.Command()); });
        m_Server.SetReply(CMD_GET_JOBSTATUS, [this](const CFakeFrame &) { return jobStatusReply(); });
        m_Server.SetReply(CMD_PRINT_IMAGE, [this](const CFakeFrame &f) {
            if (TakesPages)
                m_iCurrent += f.Word(4);
            return QByteArray();
        });
    }

    SenderRun run(QStringList args, int ms = 60000)
    {
        args << QStringLiteral("--port") << QString::number(m_Server.Port());
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(PAGESEND_PATH), args);
        SenderRun result;
        if (!WaitUntil([&] { return process.state() == QProcess::NotRunning; }, ms))
            return result;
        result.Ms = timer.elapsed();
        result.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.Err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QList<uint32_t> commands() const
    {
        QList<uint32_t> list;
        for (const CFakeFrame &f : m_Server.Frames())
            list << f.Command();
        return list;
    }

    CFakePrintServer m_Server;
    bool TakesPages = true;
    int BusyReplies = 0;            // status replies that do not take a page yet
    bool ResetAtFirstQuery = false; // the job counters reset as the printer does at a document's start

    // A page printed before, still counted in the current job.
    uint32_t m_iCurrent = 1, m_iStart = 0, m_iPrinted = 1, m_iTotalStart = 0;

private:
    QByteArray statusReply(uint32_t command)
    {
        _Prn_Status s{};
        s.PrinterStatus = PRN_STATUS_READY;
        s.InkPercent[0] = s.InkPercent[1] = s.InkPercent[2] = s.MinInkPercent = 100;
        if (BusyReplies > 0) {
            --BusyReplies;
            s.BusyBuffers = PRN_BUSY_OVERFLOW;
        } else {
            s.AcceptFlags = PRN_ACCEPT_PAGE;
        }
        return CFakePrintServer::ShortStatusReply(command, s);
    }

    QByteArray jobStatusReply()
    {
        _JobStatus_ js{};
        js.TotalPrintedCount = m_iPrinted - m_iStart;
        js.TotalJobCount = m_iCurrent;
        js.PowerTotalPageCount = m_iPrinted - m_iTotalStart;
        const QByteArray reply = CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, js);
        if (ResetAtFirstQuery) {
            ResetAtFirstQuery = false;
            m_iCurrent = 0;
            m_iStart = m_iPrinted;
        }
        return reply;
    }
};

// A 5 x 3 image of distinct pixels: 15 bytes a row, padded to 16.
QImage smallImage()
{
    QImage image(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, qRgb(10 * x + 1, 100 + y, 200 + x + y));
    }
    return image;
}

TEST(PageSender, APageIsSentAsAHostSendsIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(smallImage().save(file));

    FakePrinter printer;
    printer.BusyReplies = 2;            // the reply to 7 and the first status request
    printer.ResetAtFirstQuery = true;
    const SenderRun run = printer.run({file, QStringLiteral("--copies"), QStringLiteral("2"),
                                       QStringLiteral("--quality"), QStringLiteral("0x13"),
                                       QStringLiteral("--cut"), QStringLiteral("2"),
                                       QStringLiteral("--paper-kind"), QStringLiteral("1"),
                                       QStringLiteral("--media"), QStringLiteral("1"),
                                       QStringLiteral("--page-gap"), QStringLiteral("50"),
                                       QStringLiteral("--scale"), QStringLiteral("75")});
    ASSERT_EQ(run.Exit, SEND_OK) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("queued"))) << run.Out.toStdString();

    // start, two status requests until the printer takes a page, the job
    // count, the page, the job count again, end
    const QList<uint32_t> expected = {CMD_START_DOC, CMD_GETSTATUS, CMD_GETSTATUS, CMD_GET_JOBSTATUS,
                                      CMD_PRINT_IMAGE, CMD_GET_JOBSTATUS, CMD_END_DOC};
    EXPECT_EQ(printer.commands(), expected);
    for (const CFakeFrame &f : printer.m_Server.Frames()) {
        EXPECT_TRUE(f.Valid);
        EXPECT_EQ(f.Frame.Length, PACKET_LENGTH_FULL);
    }

    const QList<CFakeFrame> pages = printer.m_Server.FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 1);
    const _ImagePrintHeader_ h = PacketRecord<_ImagePrintHeader_>(pages[0].Frame);
    EXPECT_EQ(h.HeaderSize, 60u);
    EXPECT_EQ(h.Width, 5u);
    EXPECT_EQ(h.Height, 3u);
    EXPECT_EQ(h.Size, 48u);
    EXPECT_EQ(h.CopyCount, 2u);
    EXPECT_EQ(h.BytePerPixel, 3u);
    EXPECT_EQ(h.PrintQuality, 0x13u);
    EXPECT_EQ(h.CutPos, 0u);
    EXPECT_EQ(h.CutMode, 2u);
    EXPECT_EQ(h.CutPages, 1u);
    EXPECT_EQ(h.PaperKinds, 1u);
    EXPECT_EQ(h.MediaType, 1u);
    EXPECT_EQ(h.PageGap, 50u);
    EXPECT_EQ(h.ScaleMode, 75u);
    EXPECT_EQ(h.DataAddr, 0u);
    for (int i = 15 * 4; i < PACKET_BODY_SIZE; ++i)
        ASSERT_EQ(pages[0].Frame.Body[i], 0) << "body byte " << i;

    // red, green, blue of each pixel, each row padded with one zero byte
    QByteArray pixels;
    const QImage image = smallImage();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const QRgb p = image.pixel(x, y);
            pixels.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
        pixels.append('\0');
    }
    EXPECT_EQ(pages[0].Trailing.toHex().toStdString(), pixels.toHex().toStdString());
}

// The page as the printer receives it, from the frame's header and pixels.
QImage ReceivedPage(const CFakeFrame &page)
{
    const _ImagePrintHeader_ h = PacketRecord<_ImagePrintHeader_>(page.Frame);
    if (page.Trailing.size() != int(h.Size))
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(page.Trailing.constData()), int(h.Width), int(h.Height),
                  int(ImageRowBytes(h.Width)), QImage::Format_RGB888)
        .copy();
}

// A logo's transparent parts are bare paper, whatever colour lies hidden
// under them; a phone's photo stands as it was taken.
TEST(PageSender, APictureIsSentAsItLiesOnPaper)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(TransparentLogo().save(logo));
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QFile out(photo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_GT(out.write(JpegWithOrientation(MarkedLandscape(), 6)), 0);
    out.close();

    FakePrinter printer;
    const SenderRun logoRun = printer.run({logo});
    ASSERT_EQ(logoRun.Exit, SEND_OK) << logoRun.Err.toStdString();
    const SenderRun photoRun = printer.run({photo});
    ASSERT_EQ(photoRun.Exit, SEND_OK) << photoRun.Err.toStdString();
    const QList<CFakeFrame> pages = printer.m_Server.FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 2);

    const QImage logoPage = ReceivedPage(pages[0]);
    ASSERT_EQ(logoPage.size(), QSize(16, 8));
    for (int y = 0; y < logoPage.height(); ++y)
        for (int x = 0; x < logoPage.width(); ++x) {
            const QRgb got = logoPage.pixel(x, y), want = LogoOnPaperAt(x);
            ASSERT_NEAR(qRed(got), qRed(want), 1) << x << "," << y;
            ASSERT_NEAR(qGreen(got), qGreen(want), 1) << x << "," << y;
            ASSERT_NEAR(qBlue(got), qBlue(want), 1) << x << "," << y;
        }

    const QImage photoPage = ReceivedPage(pages[1]);
    EXPECT_EQ(photoPage.size(), QSize(24, 40));
    EXPECT_EQ(RedCorners(photoPage), QList<PictureCorner>{TOP_RIGHT});
}

// A photo in a colour of its own reaches the printer as its sRGB twin: a
// wide-gamut (ProPhoto) JPEG, a PNG in linear light, a CMYK JPEG through its
// press's profile.
TEST(PageSender, APhotoInAColourOfItsOwnIsSentInSrgb)
{
    QTemporaryDir dir;
    const QImage twin = SrgbPatches();
    const QByteArray proPhoto = RgbProfile(PROPHOTO_V2), press = PressCmykProfile();
    const struct {
        const char *name;
        QByteArray bytes;
        QList<QVector<double>> want;
    } cases[] = {
        {"prophoto.jpg", JpegWithProfile(InProfile(twin, proPhoto), proPhoto), PatchLab(twin)},
        {"linear.png", PngWithChunks(InLinearLight(twin), {{"gAMA", GammaChunk(1.0)}}), PatchLab(twin)},
        {"press.jpg", CmykPatchesJpeg(press), PressLab(press, CmykPatchInks())},
    };
    FakePrinter printer;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        out.close();
        const SenderRun run = printer.run({file});
        ASSERT_EQ(run.Exit, SEND_OK) << run.Err.toStdString();
        const QList<CFakeFrame> pages = printer.m_Server.FramesOf(CMD_PRINT_IMAGE);
        ASSERT_FALSE(pages.isEmpty());
        const QList<QVector<double>> got = PatchLab(ReceivedPage(pages.last()));
        ASSERT_EQ(got.size(), c.want.size());
        for (int i = 0; i < got.size(); ++i)
            EXPECT_LE(DeltaE00(got[i], c.want[i]), 3.0) << "patch " << i;
    }
}

TEST(PageSender, APageTheWholeSamplePageIsSentWithPaddedRows)
{
    FakePrinter printer;
    const SenderRun run = printer.run({QStringLiteral("--sample")});
    ASSERT_EQ(run.Exit, SEND_OK) << run.Err.toStdString();
    const QList<CFakeFrame> pages = printer.m_Server.FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 1);
    const _ImagePrintHeader_ h = PacketRecord<_ImagePrintHeader_>(pages[0].Frame);
    EXPECT_EQ(h.Width, 1252u);
    EXPECT_EQ(h.Height, 720u);
    EXPECT_EQ(h.Size, 3756u * 720u);
    EXPECT_EQ(pages[0].Trailing.size(), int(h.Size));
}

TEST(PageSender, APageThePrinterDoesNotQueueIsReportedAsRefused)
{
    FakePrinter printer;
    printer.TakesPages = false;
    const SenderRun run = printer.run({QStringLiteral("--sample")});
    EXPECT_EQ(run.Exit, SEND_REFUSED);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("refused the page"))) << run.Err.toStdString();
    // the document is still ended
    ASSERT_FALSE(printer.commands().isEmpty());
    EXPECT_EQ(printer.commands().last(), uint32_t(CMD_END_DOC));
}

struct FailureCase {
    const char *Name;
    std::function<void(FakePrinter &)> Arrange;
    SendResult Exit;
    const char *Message;
};

class PageSenderFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(PageSenderFailure, EndsInItsOwnExitStatusWithinTheTimeOut)
{
    const FailureCase c = GetParam();
    FakePrinter printer;
    c.Arrange(printer);
    const SenderRun run = printer.run({QStringLiteral("--sample"), QStringLiteral("--timeout"), QStringLiteral("2")});
    EXPECT_EQ(run.Exit, c.Exit) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String(c.Message))) << run.Err.toStdString();
    // no wait for more than the time-out, give or take a slow start
    EXPECT_LT(run.Ms, 2000 + 15000);
    // the page never arrived whole
    EXPECT_TRUE(printer.m_Server.FramesOf(CMD_PRINT_IMAGE).isEmpty());
}

const FailureCase kFailures[] = {
    {"NeverAnswers",
     [](FakePrinter &p) {
         for (uint32_t c : {CMD_GETSTATUS, CMD_START_DOC, CMD_END_DOC, CMD_GET_JOBSTATUS})
             p.m_Server.ClearReply(c);
     },
     SEND_TIMED_OUT, "no reply to the start of document (command 7) within 2000 ms"},
    {"ClosesMidPage",
     [](FakePrinter &p) {
         CFakePrintServer *server = &p.m_Server;
         server->SetReply(CMD_GET_JOBSTATUS, [server](const CFakeFrame &) {
             QTimer::singleShot(0, server, [server] { server->DisconnectClient(); });
             return CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, _JobStatus_{});
         });
     },
     SEND_LINK_LOST, "connection"},
    {"NeverTakesAPage", [](FakePrinter &p) { p.BusyReplies = 1000; }, SEND_TIMED_OUT,
     "the printer took no page within 2000 ms"},
    {"AnswersWithABrokenFrame",
     [](FakePrinter &p) {
         QByteArray bad = CFakePrintServer::ShortStatusReply(CMD_START_DOC);
         bad[0] = 0;
         p.m_Server.SetReply(CMD_START_DOC, bad);
     },
     SEND_REFUSED, "the reply to the start of document (command 7) is not one"},
    {"AnswersAnotherCommand",
     [](FakePrinter &p) { p.m_Server.SetReply(CMD_START_DOC, CFakePrintServer::ShortStatusReply(CMD_GETSTATUS)); },
     SEND_REFUSED, "expected command 7, length 48"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageSenderFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.Name; });

TEST(PageSender, NoPrinterListeningAndBadOptionsHaveTheirOwnExitStatus)
{
    // a port nobody listens on any more
    quint16 port;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    QProcess process;
    process.start(QStringLiteral(PAGESEND_PATH),
                  {QStringLiteral("--sample"), QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(process.exitCode(), SEND_LINK_LOST);
    EXPECT_TRUE(process.readAllStandardError().contains("cannot connect"));

    FakePrinter printer;
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("--sample"), QStringLiteral("x.png")},
                                    QStringList{QStringLiteral("/nonexistent.png")},
                                    QStringList{QStringLiteral("--sample"), QStringLiteral("--copies"), QStringLiteral("0")},
                                    QStringList{QStringLiteral("--sample"), QStringLiteral("--cut"), QStringLiteral("3")}}) {
        const SenderRun run = printer.run(args);
        EXPECT_EQ(run.Exit, SEND_BAD_INPUT) << args.join(' ').toStdString() << run.Err.toStdString();
    }
    EXPECT_TRUE(printer.m_Server.Frames().isEmpty());
}

// An SVG is drawn at its own size and sent as any picture; its text needs a
// GUI application's fonts, which a program without one crashed on, with or
// without a printer to send to.
TEST(PageSender, AnSvgWithTextIsDrawnAndSentAtItsOwnSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.svg"));
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
              "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#0000ff\"/>"
              "<text x=\"22\" y=\"15\" font-size=\"12\" fill=\"#000000\">Hi</text></svg>");
    svg.close();

    FakePrinter printer;
    const SenderRun run = printer.run({file});
    ASSERT_EQ(run.Exit, SEND_OK) << run.Err.toStdString();
    const QList<CFakeFrame> pages = printer.m_Server.FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 1);
    const _ImagePrintHeader_ h = PacketRecord<_ImagePrintHeader_>(pages[0].Frame);
    EXPECT_EQ(h.Width, 40u);
    EXPECT_EQ(h.Height, 20u);
    ASSERT_EQ(pages[0].Trailing.size(), int(h.Size));
    // the rectangle's blue at (5, 10): row 10 of 120 bytes, pixel 5
    const QByteArray blue = pages[0].Trailing.mid(10 * 120 + 5 * 3, 3);
    EXPECT_EQ(blue.toHex().toStdString(), "0000ff");
    // some of the text's dark pixels right of the rectangle
    int dark = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 21; x < 40; ++x)
            dark += uchar(pages[0].Trailing[y * 120 + x * 3]) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 5);

    // nobody listening: the connection's exit status, not a crash
    quint16 port;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    QProcess process;
    process.start(QStringLiteral(PAGESEND_PATH), {file, QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), SEND_LINK_LOST);
}

// A JPEG file cut short decodes with its missing rows grey: refused before
// anything is sent, while the whole file is sent.
TEST(PageSender, AJpegCutShortIsRefusedAndTheWholeOneSent)
{
    QTemporaryDir dir;
    QImage photo(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(4 * x, 5 * y, (x * y) % 256));
    }
    const QString whole = dir.filePath(QStringLiteral("whole.jpg"));
    ASSERT_TRUE(photo.save(whole, "jpeg", 90));
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString torn = dir.filePath(QStringLiteral("torn.jpg"));
    QFile out(torn);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() * 4 / 10));
    out.close();
    ASSERT_FALSE(QImage(torn).isNull()) << "the decoder takes it, grey where it ends";

    FakePrinter printer;
    const SenderRun refused = printer.run({torn});
    EXPECT_EQ(refused.Exit, SEND_BAD_INPUT);
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("torn.jpg: the JPEG file is cut short"))) << refused.Err.toStdString();
    EXPECT_TRUE(printer.m_Server.Frames().isEmpty()) << "nothing was sent";

    const SenderRun sent = printer.run({whole});
    EXPECT_EQ(sent.Exit, SEND_OK) << sent.Err.toStdString();
    EXPECT_EQ(printer.m_Server.FramesOf(CMD_PRINT_IMAGE).size(), 1);
}

// A picture whose page the printer would not take is refused at once, from
// the size its file declares, with the reason; the printer hears nothing.
// The file declares 50000 x 50000 pixels and carries a megabyte of them.
TEST(PageSender, APictureAboveTheLargestPageIsRefusedBeforeItIsDecoded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("huge.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(GreyPngStart(50000, 50000, 1 << 20));
    out.close();

    FakePrinter printer;
    const SenderRun run = printer.run({file});
    EXPECT_EQ(run.Exit, SEND_BAD_INPUT) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String("too large to print"))) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QLatin1String("50000 x 50000"))) << run.Err.toStdString();
    EXPECT_TRUE(printer.m_Server.Frames().isEmpty());
}

// The paper kinds the help names are the printer's: for each kind it
// names, the print server converts with that media's profile.
TEST(PageSender, TheHelpNamesThePaperKindsAsThePrinterTakesThem)
{
    QProcess process;
    process.start(QStringLiteral(PAGESEND_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    const QString help = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    const int from = help.indexOf(QStringLiteral("--paper-kind"));
    ASSERT_GE(from, 0);
    const QString text = help.mid(from, help.indexOf(QStringLiteral(" --"), from + 1) - from);
    QRegularExpressionMatchIterator kinds =
        QRegularExpression(QStringLiteral("\\b(\\d) (plain|matt|glossy|transparent)\\b")).globalMatch(text);
    int named = 0;
    while (kinds.hasNext()) {
        const QRegularExpressionMatch m = kinds.next();
        const QString file = GetICCProfileFilePath(m.captured(1).toInt(), 4, 0);
        EXPECT_TRUE(file.contains(QStringLiteral("tavo_") + m.captured(2) + QStringLiteral("_")))
            << m.captured(0).toStdString() << ": " << file.toStdString();
        ++named;
    }
    EXPECT_EQ(named, 4) << text.toStdString();
}

}  // namespace
