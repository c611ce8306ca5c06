// Label stock chosen on the Ukt media tab, against printcored over mechsim.
// The first picture printed after die-cut labels are loaded starts on its
// label's leading edge and is cut in the gap after it, and so is the one
// after Align Paper: each piece measured with printcheck's label measurement.
// With labels chosen but continuous paper loaded, a print finds no gap: the
// screen shows the paper load error, nothing is printed or cut, and once
// Check Printer has cleared the error the next print comes out alone, so the
// refused job did not stay behind.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>

#include <string>

#include "content_files.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "label_check.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"

namespace {

constexpr int VENDOR_UKT = 2;
constexpr int MECHSIM_SPEED = 8;
// mechsim's labels in feed units, and a unit in mm
constexpr int LABEL_UNITS = 2300;
constexpr int GAP_UNITS = 110;
constexpr double UNIT_MM = 0.027406;
constexpr double TOP_TOLERANCE_MM = 0.3;
constexpr double CUT_TOLERANCE_MM = 0.5;
const QString kStick = QStringLiteral("/run/media/sda1");
const char kAligned[] = "checkAlignCommand:  End";

class UktLabelsEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        // the driver's log on mechsim's standard error, where an alignment's
        // end is seen
        qputenv("HOSTK_ECHO_PRINTK", "1");
        ASSERT_TRUE(StartPanel(VENDOR_UKT, MECHSIM_SPEED, [](qa_block&) {}));
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
        ASSERT_TRUE(WriteMountTable({StickLine("sda1", kStick)}));
        CutEveryPageAsItIs();
        // 1200 x 650 at 300 dpi (101.6 x 55.0 mm) with a frame along its
        // edges, so that its first and last rows carry ink
        QImage framed(1200, 650, QImage::Format_RGB32);
        framed.fill(Qt::white);
        {
            QPainter p(&framed);
            p.fillRect(QRect(0, 0, 1200, 12), Qt::black);
            p.fillRect(QRect(0, 638, 1200, 12), Qt::black);
            p.fillRect(QRect(0, 0, 12, 650), Qt::black);
            p.fillRect(QRect(1188, 0, 12, 650), Qt::black);
            p.fillRect(QRect(300, 200, 600, 250), Qt::blue);
        }
        ASSERT_TRUE(WritePicture(kStick + "/label.png", framed, "png"));
        ASSERT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), "label.png", 2));
        ASSERT_TRUE(g_ukt_me->m_bImageLoaded);
    }

    QPushButton* Button(const char* name) const
    {
        return m_pScreen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString PrinterText() const { return m_pScreen->findChild<QLabel*>("lbl_PrinterStatus")->text(); }

    // The sensing chosen on the media tab, as the operator chooses it; back
    // once the print server has passed it on.
    void ChooseMedia(int media)
    {
        const std::string logged = "MediaType = " + std::to_string(media);
        const size_t before = Count(logged);
        m_pScreen->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(UKT_TAB_MEDIA);
        QComboBox* sensor = m_pScreen->findChild<QComboBox*>("comboMedia");
        sensor->setCurrentIndex(media);
        emit sensor->activated(media);
        m_pScreen->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(UKT_TAB_IMAGE);
        ASSERT_TRUE(WaitUntil([&] { return Count(logged) > before; }, WAIT_MS)) << Logs();
    }

    size_t Count(const std::string& text) const
    {
        const std::string logs = Logs();
        size_t n = 0;
        for (size_t at = logs.find(text); at != std::string::npos; at = logs.find(text, at + 1))
            n++;
        return n;
    }

    void AlignPaper()
    {
        const size_t before = Count(kAligned);
        // the screen's buttons wait for its own status reply after a print
        QPushButton* align = Button("btnPaperAlign");
        ASSERT_TRUE(WaitUntil([&] { return align->isEnabled(); }, WAIT_MS));
        align->click();
        ASSERT_TRUE(WaitUntil([&] { return Count(kAligned) > before; }, WAIT_MS)) << Logs();
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
    }

    // All paper pulled out, then the stock loaded from the roll's side: the
    // driver draws it in and aligns it.
    void LoadStock(const std::string& media)
    {
        ASSERT_EQ(Control("set paper-pull-out 1").rfind("ok", 0), 0u);
        ASSERT_EQ(Control("set pwm-pending 0x10").rfind("ok", 0), 0u);
        ASSERT_TRUE(WaitUntil(
            [] { return (g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).ErrorBits & ERR_PAPER_EMPTY) != 0; },
            WAIT_MS))
            << Logs();
        const size_t before = Count(kAligned);
        ASSERT_EQ(Control("set media " + media + " width 110 left 920 front -1000").rfind("ok", 0), 0u);
        ASSERT_TRUE(WaitUntil([&] { return Count(kAligned) > before; }, 4 * WAIT_MS)) << Logs();
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
    }

    // Prints the loaded picture once: the new pieces' files, once the
    // printer is ready again.
    QStringList Print()
    {
        const int files = PieceFiles().size();
        Button("BtnPrint")->click();
        EXPECT_TRUE(WaitUntil([&] { return PieceFiles().size() > files; }, 4 * WAIT_MS)) << Logs();
        EXPECT_TRUE(WaitPrinterReady()) << Logs();
        return PieceFiles().mid(files);
    }

    // A piece of the labels: one page on it, on its label's leading edge,
    // no printed row on a gap, the cut in the middle of the gap behind it.
    void ExpectOnItsLabel(const QString& piece)
    {
        const QString stem = piece.left(piece.size() - 4);
        printcheck::LabelOptions o;
        o.labelMm = LABEL_UNITS * UNIT_MM;
        o.gapMm = GAP_UNITS * UNIT_MM;
        const printcheck::LabelReport r =
            printcheck::MeasureLabels(QImage(piece), QImage(stem + "-back.png"), QImage(stem + "-ink.png"), o);
        SCOPED_TRACE(printcheck::FormatLabelReport(r));
        ASSERT_EQ(r.pages.size(), 1);
        EXPECT_TRUE(r.pages[0].startFound);
        EXPECT_NEAR(r.pages[0].topMm, 0.0, TOP_TOLERANCE_MM);
        EXPECT_EQ(r.pages[0].rowsOnGap, 0);
        ASSERT_TRUE(r.cutFound) << r.why.toStdString();
        EXPECT_NEAR(r.cutMm, 0.0, CUT_TOLERANCE_MM);
    }

    long PenPasses()
    {
        const std::string reply = Control("get pen-passes");  // "ok <passes>"
        return reply.rfind("ok ", 0) == 0 ? std::stol(reply.substr(3)) : -1;
    }
};

TEST_F(UktLabelsEndToEnd, TheFirstLabelAfterLoadingAndAfterAlignPaperLinesUp)
{
    ASSERT_NO_FATAL_FAILURE(ChooseMedia(PS_MEDIA_GAP));
    ASSERT_NO_FATAL_FAILURE(LoadStock("labels " + std::to_string(LABEL_UNITS) + " " + std::to_string(GAP_UNITS)));

    QStringList pieces = Print();
    ASSERT_EQ(pieces.size(), 1);
    {
        SCOPED_TRACE("the first page after loading");
        ExpectOnItsLabel(pieces[0]);
    }

    ASSERT_NO_FATAL_FAILURE(AlignPaper());
    pieces = Print();
    ASSERT_EQ(pieces.size(), 1);
    SCOPED_TRACE("the first page after Align Paper");
    ExpectOnItsLabel(pieces[0]);
}

TEST_F(UktLabelsEndToEnd, LabelsChosenOnContinuousPaperStopWithThePaperLoadErrorAndPrintNothing)
{
    ASSERT_NO_FATAL_FAILURE(ChooseMedia(PS_MEDIA_GAP));
    const int pieces = Pieces();
    const long passes = PenPasses();
    ASSERT_GE(pieces, 0);
    ASSERT_GE(passes, 0);

    Button("BtnPrint")->click();
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == 4; },
                          4 * WAIT_MS))
        << Logs();
    const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
    EXPECT_EQ(status.ErrorBits, uint32_t(ERR_PAPER_LOAD));
    ASSERT_TRUE(WaitUntil([&] { return PrinterText().contains(QStringLiteral("PAPER LOAD")); }, WAIT_MS))
        << PrinterText().toStdString();
    EXPECT_EQ(Pieces(), pieces);
    EXPECT_EQ(PenPasses(), passes);

    // Align Paper is refused while the paper error stands: Check Printer
    // reads the sensors again and clears it. With continuous paper chosen,
    // the next print is the only one that comes out.
    QPushButton* check = Button("btnCheckPrinter");
    ASSERT_TRUE(WaitUntil([&] { return check->isEnabled(); }, WAIT_MS));
    check->click();
    ASSERT_TRUE(WaitUntil(
        [] {
            const _GetStatus2Body_ s = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
            return s.ErrorBits == 0 && s.PrinterState == 1;
        },
        WAIT_MS))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(ChooseMedia(PS_MEDIA_CONTINUOUS));
    const QStringList printed = Print();
    EXPECT_EQ(printed.size(), 1);
    EXPECT_EQ(Pieces(), pieces + 1);
    EXPECT_GT(PenPasses(), passes);
}

}  // namespace
