// Tab 1 of appUkt's classic main screen against printcored over mechsim: a
// picture loaded from the printer's storage through the file explorer prints
// one cut piece inked over the picture's size at the print resolution.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRect>

#include <algorithm>

#include "content_files.h"
#include "ctavoprinter.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"
#include "protocol_printer.h"
#include "widget.h"

namespace {

constexpr int MECHSIM_SPEED = 8;
// The picture's dots per inch and the piece's.
constexpr double IMAGE_DPI = 300.0;
constexpr double PIECE_DPI = 600.0;
const QString kStorage = QStringLiteral("/home/root/download");

class ClassicImageEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        // The driver's own tuning; appUkt opens its classic screen whatever
        // the edition.
        ASSERT_TRUE(StartPanel(0, MECHSIM_SPEED, [](qa_block&) {}));
        ASSERT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == Ready(); }, WAIT_MS)) << Logs();
        CutEveryPageAsItIs();
    }
    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QPushButton* Button(const char* name) const
    {
        return m_pScreen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QString Ready() { return QStringLiteral("PRINTER : ") + get_printerstatus_str(1); }
};

TEST_F(ClassicImageEndToEnd, APictureFromThePrintersStoragePrintsOnePieceInkedOverItsSize)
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
    ASSERT_TRUE(WritePicture(kStorage + "/framed.png", framed, "png"));
    ASSERT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), "framed.png", 1));
    auto* screen = static_cast<Widget*>(m_pScreen);
    ASSERT_TRUE(screen->m_bImageLoaded);
    ASSERT_EQ(screen->m_iCopies, 1);

    const int before = Pieces();
    const int files = PieceFiles().size();
    ASSERT_GE(before, 0);
    Button("BtnPrint")->click();
    ASSERT_TRUE(WaitUntil([&] { return Pieces() > before && PieceFiles().size() > files; }, 4 * WAIT_MS))
        << Pieces() << " pieces\n" << Logs();
    ASSERT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == Ready(); }, WAIT_MS));
    EXPECT_EQ(Pieces(), before + 1) << "one piece";

    const QImage piece(PieceFiles().at(files));
    ASSERT_FALSE(piece.isNull());
    const QRect box = InkedBox(piece);
    ASSERT_FALSE(box.isNull()) << "no ink";
    const double width = 600 * PIECE_DPI / IMAGE_DPI;
    const double height = 300 * PIECE_DPI / IMAGE_DPI;
    EXPECT_NEAR(box.width(), width, 0.02 * width) << box.width() << " x " << box.height();
    EXPECT_NEAR(box.height(), height, 0.02 * height) << box.width() << " x " << box.height();
    RecordProperty("inked_width", box.width());
    RecordProperty("inked_height", box.height());
}

}  // namespace
