// The Ukt main screen's image tab against printcored over mechsim: a picture
// chosen on a USB stick prints as many cut pieces as copies, each inked over
// the picture's size at the print resolution, and a two-page PDF prints its
// first page once.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPushButton>
#include <QRect>

#include "content_files.h"
#include "cuilanguage.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"

namespace {

constexpr int VENDOR_UKT = 2;
constexpr int MECHSIM_SPEED = 8;
// The picture's dots per inch and the piece's.
constexpr double IMAGE_DPI = 300.0;
constexpr double PIECE_DPI = 600.0;
const QString kStick = QStringLiteral("/run/media/sda1");

class UktImageEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        // The driver's own tuning.
        ASSERT_TRUE(StartPanel(VENDOR_UKT, MECHSIM_SPEED, [](qa_block&) {}));
        ASSERT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == Ready(); }, WAIT_MS)) << Logs();
        ASSERT_TRUE(WriteMountTable({StickLine("sda1", kStick)}));
        CutEveryPageAsItIs();
    }

    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QPushButton* Button(const char* name) const
    {
        return m_pScreen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString Ready() { return QStringLiteral("PRINTER ") + CUILanguage::get_printer_sts_str(1); }

    // Prints the loaded picture and waits for `count` new pieces and the
    // printer ready again; their pictures.
    QList<QImage> PrintPieces(int count)
    {
        const int before = Pieces();
        const int files = PieceFiles().size();
        EXPECT_GE(before, 0);
        Button("BtnPrint")->click();
        EXPECT_TRUE(WaitUntil([&] { return Pieces() >= before + count && PieceFiles().size() >= files + count; },
                              4 * WAIT_MS))
            << Pieces() << " pieces\n" << Logs();
        EXPECT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == Ready(); }, WAIT_MS));
        EXPECT_EQ(Pieces(), before + count) << "no further piece";
        QList<QImage> pieces;
        const QStringList names = PieceFiles();
        for (int i = files; i < names.size(); ++i)
            pieces << QImage(names[i]);
        return pieces;
    }
};

void ExpectSize(const QRect& box, double width, double height)
{
    ASSERT_FALSE(box.isNull()) << "no ink";
    EXPECT_NEAR(box.width(), width, 0.02 * width) << box.width() << " x " << box.height();
    EXPECT_NEAR(box.height(), height, 0.02 * height) << box.width() << " x " << box.height();
}

TEST_F(UktImageEndToEnd, AFramedPictureFromAStickPrintsOnePiecePerCopyInkedOverItsSize)
{
    // 2 x 1 inches at 300 dpi, narrower than the 110 mm paper.
    QImage framed(600, 300, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter p(&framed);
        p.fillRect(QRect(0, 0, 600, 12), Qt::black);
        p.fillRect(QRect(0, 288, 600, 12), Qt::black);
        p.fillRect(QRect(0, 0, 12, 300), Qt::black);
        p.fillRect(QRect(588, 0, 12, 300), Qt::black);
    }
    ASSERT_TRUE(WritePicture(kStick + "/framed.png", framed, "png"));
    ASSERT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), "framed.png", 2));
    ASSERT_TRUE(g_ukt_me->m_bImageLoaded);
    Button("IncCopy")->click();
    ASSERT_EQ(g_ukt_me->m_iCopies, 2);

    const QList<QImage> pieces = PrintPieces(2);
    ASSERT_EQ(pieces.size(), 2);
    // The copies follow each other without a gap, and the driver's default
    // cut position lands a little way off the copies' seam, so a piece may
    // carry a strip of its neighbour: each piece is as wide as the picture,
    // and the two together as long as two copies.
    const double width = 600 * PIECE_DPI / IMAGE_DPI;
    const double height = 300 * PIECE_DPI / IMAGE_DPI;
    int inkedRows = 0;
    for (const QImage& piece : pieces) {
        ASSERT_FALSE(piece.isNull());
        const QRect box = InkedBox(piece);
        ASSERT_FALSE(box.isNull()) << "no ink";
        EXPECT_NEAR(box.width(), width, 0.02 * width);
        inkedRows += box.height();
    }
    EXPECT_NEAR(inkedRows, 2 * height, 0.02 * 2 * height);
    RecordProperty("first_piece_rows", InkedBox(pieces[0]).height());
}

TEST_F(UktImageEndToEnd, ATwoPagePdfPrintsItsFirstPageOnce)
{
    // 3 x 3 inch pages: the frame is 20 points inside the edges; page 1's
    // square lies inside it, page 2's runs out to the page's right edge.
    ASSERT_TRUE(WritePdf(kStick + "/two.pdf", 2, QPageSize(QSize(216, 216), QPageSize::Point)));
    ASSERT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), "two.pdf", 2));
    ASSERT_TRUE(g_ukt_me->m_bImageLoaded);
    EXPECT_NEAR(g_ukt_me->m_LoadedImage.width(), 900, 2) << "3 inches at 300 dpi";

    const QList<QImage> pieces = PrintPieces(1);
    ASSERT_EQ(pieces.size(), 1);
    // The frame of 176 points with its 8-point line.
    const double frame = (176 + 8) / 72.0 * PIECE_DPI;
    ExpectSize(InkedBox(pieces[0]), frame, frame);
}

}  // namespace
