// A cover opened while the image print screen prints ten copies of a
// picture on die-cut labels, against printcored over mechsim with the cover
// watched (QA byte 99 = 1). The cover opens by itself as the pen fires a
// given pass (mechsim's cover-at-pass), so the point in the job is the same
// on any machine, and is closed once the driver has ended the interrupted
// run: (a) after a page's last pass, before its cut, (b) in the middle of a
// page. Every copy comes out once on a piece one label long; (b) leaves one
// piece more, one label long too, holding only the page cut short, and the
// strip over the screens says while the printer prints again that a page was
// cut off as waste; (a) says nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <cstdio>
#include <string>

#include "cmainscreenbase.h"
#include "content_files.h"
#include "ctavoprinter.h"
#include "imagedialog.h"
#include "link_notice.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"

namespace {

constexpr int EDITION_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
constexpr int COPIES = 10;
// mechsim's labels in feed units: a label and its gap make one piece
constexpr int LABEL_UNITS = 2300;
constexpr int GAP_UNITS = 110;
constexpr double UNIT_MM = 0.027406;
const QString kStick = QStringLiteral("/run/media/sda1");
const char kAligned[] = "checkAlignCommand:  End";
const char kRunEnd[] = "End Print";

struct Piece {
    int passes = -1;
    int units = -1;
};

// The piece as its log tells it: the passes that landed on it, its length.
Piece ReadPiece(const QString& png)
{
    Piece piece;
    QFile log(png.left(png.size() - 4) + ".log");
    if (!log.open(QIODevice::ReadOnly))
        return piece;
    piece.passes = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        piece.passes += line.startsWith("pass ");
        const int at = line.indexOf("piece of ");
        if (at >= 0)
            std::sscanf(line.constData() + at, "piece of %d units", &piece.units);
    }
    return piece;
}

class CoverEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        // the driver's log on mechsim's standard error, where a run's end is seen
        qputenv("HOSTK_ECHO_PRINTK", "1");
        ASSERT_TRUE(StartPanel(EDITION_STANDARD, MECHSIM_SPEED, [](qa_block& qa) { qa.qa[QA_WATCH_COVER] = 1; }));
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
        ASSERT_TRUE(WriteMountTable({StickLine("sda1", kStick)}));
        ASSERT_NO_FATAL_FAILURE(ChooseLabelsCutEveryPage());
        ASSERT_NO_FATAL_FAILURE(LoadLabels());
        // 1200 x 650 at 300 dpi (101.6 x 55.0 mm), framed
        QImage label(1200, 650, QImage::Format_RGB32);
        label.fill(Qt::white);
        {
            QPainter p(&label);
            p.fillRect(QRect(0, 0, 1200, 12), Qt::black);
            p.fillRect(QRect(0, 638, 1200, 12), Qt::black);
            p.fillRect(QRect(0, 0, 12, 650), Qt::black);
            p.fillRect(QRect(1188, 0, 12, 650), Qt::black);
            p.fillRect(QRect(300, 200, 600, 250), Qt::blue);
        }
        ASSERT_TRUE(WritePicture(kStick + "/label.png", label, "png"));
    }

    size_t Count(const std::string& text) const
    {
        const std::string logs = Logs();
        size_t n = 0;
        for (size_t at = logs.find(text); at != std::string::npos; at = logs.find(text, at + 1))
            n++;
        return n;
    }

    long PenPasses()
    {
        const std::string reply = Control("get pen-passes");  // "ok <passes>"
        return reply.rfind("ok ", 0) == 0 ? std::stol(reply.substr(3)) : -1;
    }

    // Gap labels sensed and a cut after every page, as the printer settings
    // dialog stores them; back once the print server has passed them on.
    void ChooseLabelsCutEveryPage()
    {
        const size_t before = Count("MediaType = 1");
        _Printer_Settings_ settings{};
        g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) {
            m.m_PrinterSettings.MediaType = PS_MEDIA_GAP;
            m.m_PrinterSettings.CutOption = PS_CUT_EVERY_PAGE;
            m.m_PrinterSettings.Layout = 0;
            m.m_PrinterSettings.AutoRotation = 0;
            settings = m.m_PrinterSettings;
        });
        g_PtrCtrl->SetPrinterSettings(&settings);
        ASSERT_TRUE(WaitUntil([&] { return Count("MediaType = 1") > before; }, WAIT_MS)) << Logs();
    }

    // All paper pulled out, then the labels loaded from the roll's side: the
    // driver draws them in and aligns them.
    void LoadLabels()
    {
        ASSERT_EQ(Control("set paper-pull-out 1").rfind("ok", 0), 0u);
        ASSERT_EQ(Control("set pwm-pending 0x10").rfind("ok", 0), 0u);
        ASSERT_TRUE(WaitUntil(
            [] { return (g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).ErrorBits & ERR_PAPER_EMPTY) != 0; },
            WAIT_MS))
            << Logs();
        const size_t before = Count(kAligned);
        const std::string media = "labels " + std::to_string(LABEL_UNITS) + " " + std::to_string(GAP_UNITS);
        ASSERT_EQ(Control("set media " + media + " width 110 left 920 front -1000").rfind("ok", 0), 0u);
        ASSERT_TRUE(WaitUntil([&] { return Count(kAligned) > before; }, 4 * WAIT_MS)) << Logs();
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
    }

    // Prints the picture in ten copies from the image print screen; the
    // cover opens `passesMore` passes after the last pass of the job's
    // page `pages` and closes once the run it stopped has ended. The job's
    // pieces once the printer is ready again; *said whether the strip said
    // that a page was cut off as waste.
    QStringList PrintTenWithTheCoverOpened(int pages, int passesMore, bool* said)
    {
        const int files = PieceFiles().size();
        const long passes = PenPasses();
        const size_t runs = Count(kRunEnd);
        const auto* base = dynamic_cast<CMainScreenBase*>(m_pScreen);
        bool printed = false;
        *said = false;
        OnModal<ImageDialog>(
            [&](ImageDialog* screen) {
                const bool loaded = LoadThroughExplorer(screen->findChild<QPushButton*>("BtnLoadImage"), "label.png", 2);
                screen->findChild<QCheckBox*>("checkBox_1")->setChecked(true);
                for (int n = 1; n < COPIES; ++n)
                    screen->findChild<QPushButton*>("IncCopy")->click();
                if (loaded && screen->m_SelectMask == 0x01 && screen->m_iCopies == COPIES) {
                    screen->findChild<QPushButton*>("BtnPrint")->click();
                    printed = RunWithTheCover(files, passes, pages, passesMore, runs, base, said);
                }
                screen->findChild<QPushButton*>("btnClose")->click();
            },
            WAIT_MS);
        m_pScreen->findChild<QPushButton*>("btImage")->click();
        EXPECT_TRUE(printed) << Logs();
        return PieceFiles().mid(files);
    }

    bool RunWithTheCover(int files, long passes, int pages, int passesMore, size_t runs,
                         const CMainScreenBase* base, bool* said)
    {
        // the first piece is the first page, cut as the second ends: its
        // passes are a page's
        if (!WaitUntil([&] { return PieceFiles().size() > files; }, 4 * WAIT_MS))
            return false;
        m_iPerPage = ReadPiece(PieceFiles().at(files)).passes;
        if (m_iPerPage <= passesMore)
            return false;
        const long at = passes + pages * m_iPerPage + passesMore;
        if (Control("set cover-at-pass " + std::to_string(at)) != "ok")
            return false;
        if (!WaitUntil([] { return (g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).ErrorBits & ERR_COVER_OPEN) != 0; },
                       4 * WAIT_MS)
            || !WaitUntil([&] { return Count(kRunEnd) > runs; }, 4 * WAIT_MS))
            return false;
        if (Control("set cover 0") != "ok")
            return false;
        // the rest of the job: another run, to its end
        return WaitUntil(
            [&] {
                if (base->LinkNoticeText() == WasteReprintText())
                    *said = true;
                return Count(kRunEnd) > runs + 1
                       && g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == 1;
            },
            8 * WAIT_MS);
    }

    // Ten good pieces and `waste` spoilt ones, each a label long after the
    // job's first (whose length depends on where the last job left the
    // paper).
    void ExpectPieces(const QStringList& pieces, int waste, const char* name)
    {
        int good = 0, spoilt = 0;
        std::string figures;
        for (int i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE(pieces[i].toStdString());
            const Piece p = ReadPiece(pieces[i]);
            good += p.passes == m_iPerPage;
            spoilt += p.passes > 0 && p.passes < m_iPerPage;
            EXPECT_LE(p.passes, m_iPerPage) << "two pages on one piece";
            EXPECT_GT(p.passes, 0) << "a blank piece";
            if (i > 0)
                EXPECT_NEAR(p.units, LABEL_UNITS + GAP_UNITS, GAP_UNITS / 2);
            char field[40];
            std::snprintf(field, sizeof field, " %d/%.1f", p.passes, p.units * UNIT_MM);
            figures += field;
        }
        std::printf("%s: %d pieces (passes/mm):%s\n", name, int(pieces.size()), figures.c_str());
        EXPECT_EQ(good, COPIES);
        EXPECT_EQ(spoilt, waste);
        EXPECT_EQ(pieces.size(), COPIES + waste);
    }

    int m_iPerPage = 0;
};

TEST_F(CoverEndToEnd, FromTheImageScreenEveryCopyComesOutOnceAndASpoiltPageAloneAsWasteAndIsSaid)
{
    {
        SCOPED_TRACE("opened after a page's last pass");
        const uint32_t printed = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PageCount;
        bool said = false;
        const QStringList pieces = PrintTenWithTheCoverOpened(3, 0, &said);
        ExpectPieces(pieces, 0, "after a page's last pass");
        const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
        EXPECT_EQ(status.PageCount - printed, uint32_t(COPIES));
        EXPECT_EQ(status.WastePages, 0u);
        EXPECT_FALSE(said);
    }
    {
        SCOPED_TRACE("opened in the middle of a page");
        const uint32_t printed = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PageCount;
        bool said = false;
        const QStringList pieces = PrintTenWithTheCoverOpened(2, m_iPerPage / 2 + 1, &said);
        ExpectPieces(pieces, 1, "in the middle of a page");
        const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
        EXPECT_EQ(status.PageCount - printed, uint32_t(COPIES));
        EXPECT_EQ(status.WastePages, 1u);
        EXPECT_TRUE(said) << "the strip never said that a page was cut off as waste";
    }
}

}  // namespace
