// The image print screen against printcored over mechsim: opened from the
// standard main screen's "Image Print", two framed pictures from a USB stick
// (a PNG and a small PDF page) printed as one document with a cut after every
// page come out as two pieces, each inked over its own picture's size at the
// print resolution.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRect>

#include "content_files.h"
#include "ctavoprinter.h"
#include "imagedialog.h"
#include "panel_e2e_fixture.h"

namespace {

constexpr int EDITION_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
constexpr double IMAGE_DPI = 300.0;
constexpr double PIECE_DPI = 600.0;
const QString kStick = QStringLiteral("/run/media/sda1");

// The bounding box of a piece's inked pixels.
QRect InkedBox(const QImage& piece)
{
    const QImage rgb = piece.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), top = rgb.height(), right = -1, bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A black frame of `line` units along the edges of a w x h area.
void DrawFrame(QPainter& p, int w, int h, int line)
{
    p.fillRect(QRect(0, 0, w, line), Qt::black);
    p.fillRect(QRect(0, h - line, w, line), Qt::black);
    p.fillRect(QRect(0, 0, line, h), Qt::black);
    p.fillRect(QRect(w - line, 0, line, h), Qt::black);
}

// One page of w x h points with a frame along its edges.
bool WriteFramedPdf(const QString& logical, int w, int h)
{
    QPdfWriter writer(MadePath(logical));
    writer.setPageSize(QPageSize(QSize(w, h), QPageSize::Point));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    DrawFrame(painter, w, h, 3);
    return painter.end();
}

class ImagePrintEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        // The driver's own tuning.
        ASSERT_TRUE(StartPanel(EDITION_STANDARD, MECHSIM_SPEED, [](qa_block&) {}));
        ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == 1; },
                              WAIT_MS))
            << Logs();
        ASSERT_TRUE(WriteMountTable({StickLine("sda1", kStick)}));
        // Cut every label, the pictures as they are, no turning.
        _Printer_Settings_ settings{};
        g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) {
            m.m_PrinterSettings.CutOption = PS_CUT_EVERY_PAGE;
            m.m_PrinterSettings.Layout = 0;
            m.m_PrinterSettings.AutoRotation = 0;
            settings = m.m_PrinterSettings;
        });
        g_PtrCtrl->SetPrinterSettings(&settings);
    }
};

TEST_F(ImagePrintEndToEnd, TwoPicturesFromAStickPrintAsTwoPiecesEachInkedOverItsSize)
{
    // 2 x 1 inches at 300 dpi, and a 1.5 x 1 inch PDF page: both narrower
    // than the paper.
    QImage framed(600, 300, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter p(&framed);
        DrawFrame(p, 600, 300, 12);
    }
    ASSERT_TRUE(WritePicture(kStick + "/framed.png", framed, "png"));
    ASSERT_TRUE(WriteFramedPdf(kStick + "/small.pdf", 108, 72));

    const int before = Pieces();
    ASSERT_GE(before, 0);
    const int files = PieceFiles().size();
    bool loaded = false;
    QSize sizes[2];
    OnModal<ImageDialog>(
        [&](ImageDialog* screen) {
            auto* load = screen->findChild<QPushButton*>("BtnLoadImage");
            loaded = LoadThroughExplorer(load, "framed.png", 2) && LoadThroughExplorer(load, "small.pdf", 2);
            sizes[0] = screen->m_SlotImage[0].size();
            sizes[1] = screen->m_SlotImage[1].size();
            screen->findChild<QCheckBox*>("checkBox_1")->setChecked(true);
            screen->findChild<QCheckBox*>("checkBox_2")->setChecked(true);
            if (loaded && screen->m_SelectMask == 0x03) {
                screen->findChild<QPushButton*>("BtnPrint")->click();
                WaitUntil([&] { return Pieces() >= before + 2 && PieceFiles().size() >= files + 2; }, 4 * WAIT_MS);
                WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == 1; }, WAIT_MS);
            }
            screen->findChild<QPushButton*>("btnClose")->click();
        },
        WAIT_MS);
    m_pScreen->findChild<QPushButton*>("btImage")->click();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(sizes[0], QSize(600, 300));
    EXPECT_NEAR(sizes[1].width(), 450, 2) << "the PDF page at 300 dpi";
    EXPECT_NEAR(sizes[1].height(), 300, 2);
    ASSERT_EQ(Pieces(), before + 2) << Logs();

    // The pages follow each other without a gap and the cut lands on the
    // seam, within a few dots, so that the first piece may carry the edge of
    // the second picture: each piece is as wide as its own picture, the
    // first piece's picture alone (right of the narrower second one) is as
    // long as it, and the two pieces together as long as both.
    const QStringList names = PieceFiles();
    ASSERT_GE(names.size(), files + 2);
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QImage piece(names[files + i]);
        ASSERT_FALSE(piece.isNull());
        boxes[i] = InkedBox(piece);
        ASSERT_FALSE(boxes[i].isNull()) << "no ink";
        const double width = sizes[i].width() * PIECE_DPI / IMAGE_DPI;
        EXPECT_NEAR(boxes[i].width(), width, 0.02 * width) << boxes[i].width() << " x " << boxes[i].height();
        if (i == 0) {
            const int pastSecond = boxes[0].left() + qRound(sizes[1].width() * PIECE_DPI / IMAGE_DPI * 1.05);
            const QImage own = piece.copy(pastSecond, 0, piece.width() - pastSecond, piece.height());
            const double height = sizes[0].height() * PIECE_DPI / IMAGE_DPI;
            EXPECT_NEAR(InkedBox(own).height(), height, 0.02 * height);
        }
    }
    const double both = (sizes[0].height() + sizes[1].height()) * PIECE_DPI / IMAGE_DPI;
    EXPECT_NEAR(boxes[0].height() + boxes[1].height(), both, 0.02 * both);
    RecordProperty("first_piece_rows", boxes[0].height());
}

}  // namespace
