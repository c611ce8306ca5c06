// The pharmacy label, price tag, ID card and camera ID-card demos against
// printcored over mechsim, on a virtual display: a scanned pharmacy label
// lands in the print server's stored-image slot 0 at its print size, and each
// demo's print comes out of the mechanism as one piece inked over its page
// size. The camera demo's camera is the stand-in (a JPEG as the root's
// "/dev/video0").
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "idcarddialog.h"
#include "panel_e2e_fixture.h"
#include "pharmacydialog.h"
#include "pricetagdialog.h"
#include "tavo_path.h"
#include "videodialog.h"
#include "camera_standin.h"

namespace {

constexpr int VENDOR_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
// The pages' dots per inch and the pieces'.
constexpr int PAGE_TO_PIECE = 600 / 300;

class DemoScreensEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(VENDOR_STANDARD, MECHSIM_SPEED, [](qa_block&) {}));
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
        CutEveryPageAsItIs();
        // The demos read their data by relative names.
        ASSERT_TRUE(m_WorkDir.isValid());
        m_OldDir = QDir::currentPath();
        QDirIterator it(QStringLiteral(DEMO_DATA_DIR), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target =
                m_WorkDir.filePath(QDir(QStringLiteral(DEMO_DATA_DIR)).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(file, target));
        }
        ASSERT_TRUE(QDir::setCurrent(m_WorkDir.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_OldDir);
        CPanelEndToEnd::TearDown();
    }

    static bool Show(QDialog& dialog)
    {
        dialog.move(0, 0);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        return QTest::qWaitForWindowExposed(&dialog);
    }

    // Runs `print` and waits for exactly one new piece and the printer ready
    // again; its picture.
    QImage OnePiece(const std::function<void()>& print)
    {
        const int before = Pieces();
        const int files = PieceFiles().size();
        EXPECT_GE(before, 0);
        print();
        EXPECT_TRUE(WaitUntil([&] { return Pieces() > before && PieceFiles().size() > files; }, 4 * WAIT_MS))
            << Pieces() << " pieces\n" << Logs();
        EXPECT_TRUE(WaitPrinterReady());
        EXPECT_EQ(Pieces(), before + 1) << "no further piece";
        const QStringList names = PieceFiles();
        return names.size() > files ? QImage(names[files]) : QImage();
    }

    static void ExpectInkedOver(const QImage& piece, int width, int height)
    {
        ASSERT_FALSE(piece.isNull());
        const QRect box = InkedBox(piece);
        ASSERT_FALSE(box.isNull()) << "no ink";
        const double w = width * PAGE_TO_PIECE, h = height * PAGE_TO_PIECE;
        EXPECT_NEAR(box.width(), w, 0.02 * w) << box.width() << " x " << box.height();
        EXPECT_NEAR(box.height(), h, 0.02 * h) << box.width() << " x " << box.height();
    }

    QTemporaryDir m_WorkDir;
    QString m_OldDir;
};

TEST_F(DemoScreensEndToEnd, APharmacyScanIsStoredInSlotZeroAndPrintPrintsTheLabel)
{
    const QString stored = tavo::path(QStringLiteral("/tmp/downloadimg0.bmp"));
    // The print server writes its copy into the root's "/tmp".
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).absolutePath()));
    QFile::remove(stored);
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    edit->setText(QStringLiteral("vorel test image 3"));
    QTest::keyClick(edit, Qt::Key_Return);
    QImage slot;
    ASSERT_TRUE(WaitUntil([&] { return slot.load(stored) && slot.size() == QSize(1076, 380); }, WAIT_MS))
        << slot.width() << " x " << slot.height() << "\n" << Logs();

    const QImage piece = OnePiece([&] { dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click(); });
    ExpectInkedOver(piece, 1076, 380);
}

TEST_F(DemoScreensEndToEnd, APriceTagScanPrintsTheTag)
{
    pricetagdialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    const QImage piece = OnePiece([&] {
        QTest::keyClicks(&dialog, QStringLiteral("vorel test image 3"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    ExpectInkedOver(piece, 1026, 513);
}

TEST_F(DemoScreensEndToEnd, AnIdCardPrintPrintsTheBadge)
{
    QPixmap photo(240, 320);
    photo.fill(QColor(0x30, 0x60, 0x90));
    idcarddialog dialog(photo, QStringLiteral("vorel test image 2"), nullptr);
    ASSERT_TRUE(Show(dialog));
    dialog.setStartPrinter(1);
    const QImage piece = OnePiece([&] { dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click(); });
    ExpectInkedOver(piece, 1027, 650);
}

TEST_F(DemoScreensEndToEnd, ACodeScannedAtTheCameraPrintsTheBadge)
{
    const QString device = tavo::path(QStringLiteral("/dev/video0"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(device).absolutePath()));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(0x90, 0x60, 0x30));
    ASSERT_TRUE(picture.save(device, "JPG"));
    const QByteArray path = QFile::encodeName(device);

    videodialog dialog(nullptr);
    ASSERT_TRUE(Show(dialog));
    QTest::keyClick(&dialog, Qt::Key_Return);   // starts the camera
    ASSERT_TRUE(WaitUntil([&] { return tavo_camera_state(path.constData()).FramesDequeued > 0; }, WAIT_MS));
    const QImage piece = OnePiece([&] {
        QTest::keyClicks(&dialog, QStringLiteral("vorel test image 4"));
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    ExpectInkedOver(piece, 1027, 650);
}

}  // namespace
