// The image print screen against the fake print server, on the running
// standard main screen, with pictures, PDFs and TIFFs made under the test
// root and loaded through the file explorer: which slot a load fills, the
// selection by thumbnails and boxes, the print's frames and headers, copies,
// quality, download mode, the status strip and the operator buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "clickablelabel.h"
#include "content_files.h"
#include "imagedialog.h"
#include "numkeydialog.h"
#include "log_lines.h"
#include "multipage_tiff.h"
#include "panel_screen_fixture.h"
#include "printer_test.h"
#include "protocol_devsub.h"
#include "protocol_printer.h"
#include "touch_area.h"
#include "vorellineedit.h"
#include "vorelradiobtdialog.h"

namespace {

// The folder the file explorer shows; each file loaded in these tests is written here first.
const QString kStorage = QStringLiteral("/home/root/download");
// The QA test checks that all these flags are set on the hub; other flags may be set as well.
constexpr Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

// A picture of one solid colour, so that its size or colour identifies it once it is in a slot.
QImage Filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

class ImageScreen : public PanelScreen
{
protected:
    void SetUp() override
    {
        // Downloads, mounts, temporary files and the mount table are cleared before the screen
        // starts, so none carry over from an earlier test.
        for (const char* dir : {"/home/root/download", "/run", "/tmp"})
            QDir(tavo::path(dir)).removeRecursively();
        QFile::remove(tavo::path("/etc/mtab"));
        ASSERT_NO_FATAL_FAILURE(PanelScreen::SetUp());
        // The print controller is global. A pause set by an earlier test would otherwise show as
        // "RESUME" on this dialog.
        g_PtrCtrl->PausedFlag = 0;
    }
    void TearDown() override
    {
        // The dialog is a Qt child of the screen. It is deleted first, while its parent still
        // exists, so that deleting the screen does not delete it a second time.
        m_pDialog.reset();
        PanelScreen::TearDown();
    }
    void Open()
    {
        // Shown without exec(), so the test body keeps control and drives the dialog directly.
        m_pDialog = std::make_unique<ImageDialog>(m_pScreen);
        m_pDialog->show();
    }
    // The status chain, stopped so that a test runs its refreshes itself.
    QTimer* StatusTimer() const { return m_pDialog->findChild<QTimer*>("statusTimer"); }
    // The status timer is single-shot and each refresh arms it again, so stopping it holds the
    // chain until a refresh is run by hand.
    void StopStatusChain() { StatusTimer()->stop(); }

    template <typename T>
    T* Child(const QString& name) const
    {
        // A missing child is reported by name as a failure, but the test is not stopped.
        T* child = m_pDialog->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(QString::fromLatin1(name)); }
    // The boxes are numbered from 1: checkBox_k belongs to slot k - 1, so checking Box(1) sets bit
    // 0x01 of the selection mask.
    QCheckBox* Box(int k) const { return Child<QCheckBox>(QStringLiteral("checkBox_%1").arg(k)); }
    // The thumbnails are numbered from 0, the same as the slots.
    ClickableLabel* Thumb(int n) const { return Child<ClickableLabel>(QStringLiteral("label_Img%1").arg(n)); }

    void Load(const QString& name, std::function<void(page_select_dialog*)> chooser = nullptr,
              QString* message = nullptr)
    {
        // The chooser answers the page dialog of a multi-page file, and message receives the text
        // of any box that the load opens.
        EXPECT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), name, 1, chooser, message)) << name.toStdString();
    }
    // Writes `count` pictures p0.png .. named by size (10 + i) x 20 and
    // loads them in order.
    void LoadPictures(int count)
    {
        // Picture i is (10 + i) pixels wide, so each slot can be told apart by its width: p3.png
        // is 13 x 20.
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("p%1.png").arg(i);
            ASSERT_TRUE(WritePicture(kStorage + "/" + name, Filled(10 + i, 20, Qt::red), "png"));
            Load(name);
        }
    }
    // The frames of this screen's requests (no status polls, no TSR requests).
    QList<CFakeFrame> ScreenFrames()
    {
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : Sent()) {
            // CMD_DEV frames come from the status chain and not from the operator's actions, so
            // dropping them keeps the counts here fixed.
            if (f.Command() != CMD_DEV)
                out << f;
        }
        return out;
    }
    // Runs `act` and returns the text of the message box it opens (closed
    // with Ok), "" when none opens.
    QString MessageOf(const std::function<void()>& act)
    {
        QString text;
        // Registered before act runs, so a box opened during act is caught and answered with Ok.
        OnModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        act();
        // The box may open after act returns. If none opens within 3500 ms, the wait ends and the
        // empty string is returned.
        WaitUntil([&] { return !text.isEmpty(); }, 3500);
        return text;
    }
    void SetQuality(uint8_t quality)
    {
        // Changes only the panel's mirror of the printer settings; the dialog reads its quality
        // from there.
        g_PtrCtrl->EditMirror([quality](CTavoMirror& m) { m.m_PrinterSettings.Quality = quality; });
    }
    uint8_t Quality() const { return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).Quality; }

    // Whether the widget, as drawn, holds red text.
    static bool ShowsRed(QWidget* w)
    {
        // The widget is rendered off screen, so its colours are those of its current style and
        // state.
        const QImage image = w->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as red only when red is high and both green and blue are low.
                if (c.red() > 150 && c.green() < 80 && c.blue() < 80)
                    ++red;
            }
        }
        // More than 10 such pixels are needed, so a few stray edge pixels do not count as red
        // text.
        return red > 10;
    }

    std::unique_ptr<ImageDialog> m_pDialog;
};

TEST_F(ImageScreen, TheFormAndItsStartingState)
{
    // Medium quality is set before opening, so the caption checked below is "Medium".
    SetQuality(PS_QUALITY_MEDIUM);
    Open();
    EXPECT_EQ(m_pDialog->size(), QSize(1024, 600));
    EXPECT_EQ(m_pDialog->m_iCopies, 1);
    EXPECT_EQ(Child<vorelLineEdit>("prtCopies")->text(), "1");
    EXPECT_EQ(Button("btQuality")->text(), "Quality:\nMedium");
    EXPECT_EQ(Button("btnPause")->text(), "PAUSE\nPrinting");
    EXPECT_EQ(Child<QLabel>("lblCheckInfo")->text(), "None");
    // The single-print button belongs to download mode, which is off, so it is both hidden and
    // disabled.
    EXPECT_FALSE(Button("BtnSinglePrt")->isVisibleTo(m_pDialog.get()));
    EXPECT_FALSE(Button("BtnSinglePrt")->isEnabled());
    EXPECT_TRUE(Button("BtnPrint")->isEnabled());
    // The three status marks take no input and are not exclusive, so the strip can check any
    // number of them at once.
    for (const char* name : {"radioInk", "radioPaper", "radioError"}) {
        auto* radio = Child<QRadioButton>(name);
        EXPECT_FALSE(radio->isEnabled()) << name;
        EXPECT_FALSE(radio->autoExclusive()) << name;
    }
    EXPECT_TRUE(StatusTimer()->isActive());
    EXPECT_TRUE(StatusTimer()->isSingleShot());
    // The 1000 ms interval goes through CPanelTime, so it shrinks with the fixture's divisor.
    EXPECT_EQ(StatusTimer()->interval(), CPanelTime::Ms(1000));
}

TEST_F(ImageScreen, LoadsFillTheNextSlotAndWithAllEightTheCurrentOne)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(LoadPictures(8));
    ASSERT_EQ(m_pDialog->m_iImageCount, 8);
    for (int n = 0; n < 8; ++n) {
        EXPECT_TRUE(m_pDialog->m_bLoaded[n]);
        EXPECT_EQ(m_pDialog->m_SlotImage[n].size(), QSize(10 + n, 20)) << "slot " << n << " keeps its picture's size";
        // Each slot stores its picture as RGB888, whatever format the file had; the source
        // pictures here are RGB32.
        EXPECT_EQ(m_pDialog->m_SlotImage[n].format(), QImage::Format_RGB888);
        EXPECT_FALSE(Thumb(n)->pixmap(Qt::ReturnByValue).isNull());
    }
    EXPECT_EQ(m_pDialog->m_SelectMask, 0) << "a load selects nothing";

    // With all eight slots full, a new load replaces the current slot, which after the eighth load
    // is slot 7.
    ASSERT_TRUE(WritePicture(kStorage + "/ninth.png", Filled(50, 20, Qt::blue), "png"));
    Load("ninth.png");
    EXPECT_EQ(m_pDialog->m_iImageCount, 8);
    EXPECT_EQ(m_pDialog->m_SlotImage[7].size(), QSize(50, 20)) << "the ninth replaces slot 7";

    // Tapping thumbnail 3 makes slot 3 current, so the next load replaces slot 3 and slot 7 keeps
    // the ninth picture.
    QTest::mouseClick(Thumb(3), Qt::LeftButton);
    ASSERT_EQ(m_pDialog->m_iImagePos, 3);
    ASSERT_TRUE(WritePicture(kStorage + "/tenth.png", Filled(60, 20, Qt::green), "png"));
    Load("tenth.png");
    EXPECT_EQ(m_pDialog->m_iImageCount, 8);
    EXPECT_EQ(m_pDialog->m_SlotImage[3].size(), QSize(60, 20)) << "the slot tapped last is replaced";
    EXPECT_EQ(m_pDialog->m_SlotImage[7].size(), QSize(50, 20));
}

TEST_F(ImageScreen, AFailedLoadAfterClearLeavesAllEmptyAndTheNextFillsSlotZero)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(LoadPictures(2));
    // Box 1 selects slot 0 before the delete.
    Box(1)->setChecked(true);
    m_Server->ClearFrames();
    Button("BtnDeleteImg")->click();
    const QList<CFakeFrame> frames = ScreenFrames();
    ASSERT_EQ(frames.size(), 1);
    // The delete sends a single CMD_REMOVE_DOWN_IMAGE whose first word is 255.
    EXPECT_EQ(frames[0].Command(), static_cast<uint32_t>(CMD_REMOVE_DOWN_IMAGE));
    EXPECT_EQ(frames[0].Word(0), 255u);
    EXPECT_FALSE(Box(1)->isChecked());
    EXPECT_TRUE(Thumb(0)->pixmap(Qt::ReturnByValue).isNull());

    // The file has a .png name but holds text, so decoding fails.
    ASSERT_TRUE(WriteBytes(kStorage + "/broken.png", "not a picture"));
    QString message;
    Load("broken.png", nullptr, &message);
    EXPECT_EQ(message, "Cannot read the picture broken.png") << "the operator is told";
    // After the delete and the failed load, no slot is loaded and the selection is empty, so the
    // next good load takes slot 0.
    EXPECT_EQ(m_pDialog->m_iImageCount, 0);
    for (int n = 0; n < 8; ++n)
        EXPECT_FALSE(m_pDialog->m_bLoaded[n]) << n;
    EXPECT_EQ(m_pDialog->m_SelectMask, 0);

    ASSERT_TRUE(WritePicture(kStorage + "/again.png", Filled(33, 11, Qt::blue), "png"));
    Load("again.png");
    EXPECT_EQ(m_pDialog->m_iImageCount, 1);
    EXPECT_TRUE(m_pDialog->m_bLoaded[0]);
    EXPECT_EQ(m_pDialog->m_SlotImage[0].size(), QSize(33, 11));
}

TEST_F(ImageScreen, ThumbnailsAndBoxesSelectOnlyFilledSlots)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(LoadPictures(2));
    // Box 1 stands for slot 0, so the mask becomes 0x01.
    Box(1)->setChecked(true);
    ASSERT_EQ(m_pDialog->m_SelectMask, 0x01);

    // Box 3 is slot 2, which is empty: a click leaves it unchecked and the mask unchanged.
    QTest::mouseClick(Box(3), Qt::LeftButton);
    EXPECT_FALSE(Box(3)->isChecked()) << "the box of an empty slot does not stay checked";
    EXPECT_EQ(m_pDialog->m_SelectMask, 0x01);

    const int pos = m_pDialog->m_iImagePos;
    QTest::mouseClick(Thumb(5), Qt::LeftButton);
    EXPECT_EQ(m_pDialog->m_iImagePos, pos) << "an empty thumbnail does nothing";
    EXPECT_EQ(m_pDialog->m_SelectMask, 0x01);

    // Tapping a filled thumbnail makes it current and adds it to the selection: bit 0x02 joins
    // 0x01 to give 0x03, and its box, Box(2), is checked.
    QTest::mouseClick(Thumb(1), Qt::LeftButton);
    EXPECT_EQ(m_pDialog->m_iImagePos, 1);
    EXPECT_EQ(m_pDialog->m_SelectMask, 0x03);
    EXPECT_TRUE(Box(2)->isChecked());
    // Slot 1 (11 x 20) fills the preview's height inside its frame: scaled
    // to the preview's width it would stick out below the box.
    const QPixmap preview = Child<QLabel>("label_Image")->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(preview.height(), Child<QLabel>("label_Image")->contentsRect().height());
    EXPECT_LE(preview.width(), Child<QLabel>("label_Image")->contentsRect().width());
    // The preview keeps the slot's proportions: its width is about 11/20 of its height, within one
    // pixel.
    EXPECT_NEAR(preview.width(), 11.0 * preview.height() / 20, 1.0);
    // A second tap on the same thumbnail takes it back out of the selection.
    QTest::mouseClick(Thumb(1), Qt::LeftButton);
    EXPECT_EQ(m_pDialog->m_SelectMask, 0x01);
    EXPECT_FALSE(Box(2)->isChecked());
}

// A finger meets a slot's box anywhere in the 40 x 40 square about it: a
// press there reaches the box, not the thumbnail beside it.
TEST_F(ImageScreen, EachSlotBoxTakesPressesInAFingerSizedSquare)
{
    Open();
    ASSERT_NO_FATAL_FAILURE(LoadPictures(8));
    for (int k = 1; k <= 8; ++k) {
        QCheckBox* box = Box(k);
        const QPoint centre = box->geometry().center();
        // The test square is kTouchSize - 2 on a side, centred on the box. Its corners therefore
        // lie one pixel inside the finger square: with kTouchSize 40, it starts 19 pixels up and
        // left of the centre and is 38 x 38.
        const QRect square(centre - QPoint(kTouchSize / 2 - 1, kTouchSize / 2 - 1), QSize(kTouchSize - 2, kTouchSize - 2));
        QSignalSpy thumbPresses(Thumb(k - 1), &ClickableLabel::clicked);
        for (const QPoint p : {square.topLeft(), square.topRight(), square.bottomLeft(), square.bottomRight()}) {
            SCOPED_TRACE(QStringLiteral("box %1 at %2,%3").arg(k).arg(p.x()).arg(p.y()).toStdString());
            const bool before = box->isChecked();
            // Where no child lies under the point, the press goes to the dialog itself.
            QWidget* under = m_pDialog->childAt(p);
            QWidget* target = under != nullptr ? under : m_pDialog.get();
            // The point is mapped from dialog coordinates into those of the widget that receives
            // the press.
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(m_pDialog.get(), p));
            // Each corner press toggles the box, so four presses also prove that none of them was
            // lost.
            EXPECT_NE(box->isChecked(), before);
        }
        // None of the presses reaches the thumbnail beside the box.
        EXPECT_EQ(thumbPresses.count(), 0) << "box " << k;
    }
}

TEST_F(ImageScreen, APdfGivesItsFirstPageAt300DpiAndAnEncryptedOneNothing)
{
    // A two-page document with pages of 144 x 72 points, which is 2 x 1 inches. The mixed-case
    // ".Pdf" is accepted as a PDF.
    ASSERT_TRUE(WritePdf(kStorage + "/two.Pdf", 2, QPageSize(QSize(144, 72), QPageSize::Point)));
    ASSERT_TRUE(WritePdf(kStorage + "/plain.pdf", 1));
    // The locked file is an encrypted copy of the one-page plain document.
    ASSERT_TRUE(WriteEncryptedPdf(kStorage + "/locked.pdf", kStorage + "/plain.pdf"));
    Open();
    {
        CLogLines log;
        QString message;
        Load("locked.pdf", nullptr, &message);
        EXPECT_EQ(log.Count("[APP][ERROR]on_BtnLoadImage_clicked: encrypted document"), 1);
        EXPECT_EQ(message, "Cannot read the document locked.pdf: it is locked with a password");
    }
    // The refused document fills no slot.
    EXPECT_EQ(m_pDialog->m_iImageCount, 0);
    EXPECT_FALSE(m_pDialog->m_bLoaded[0]);

    CLogLines log;
    Load("two.Pdf");
    ASSERT_TRUE(m_pDialog->m_bLoaded[0]);
    // 2 x 1 inches at 300 dpi; page 0 has its square at the left.
    const QImage& page = m_pDialog->m_SlotImage[0];
    // 144 x 72 points at 300 dpi gives 600 x 300 pixels; 2 pixels either way are allowed.
    EXPECT_NEAR(page.width(), 600, 2);
    EXPECT_NEAR(page.height(), 300, 2);
    EXPECT_LT(qGray(page.pixel(100 * 300 / 72, 100 * 300 / 72)), 64) << "page 0's square";
    // The load logs each of its four timing lines exactly once.
    for (const char* line : {"PDF Time 1", "PDF Time 2", "PDF Time 3", "PDF Time 4"})
        EXPECT_EQ(log.CountContaining(QString::fromLatin1(line) + " "), 1) << line;
    EXPECT_TRUE(QFile::exists(tavo::path("/tmp/preview.jpg")));
}

// A JPEG file cut short loads with its missing part grey, as the preview
// shows it: the operator is told before printing; a whole one loads silently.
TEST_F(ImageScreen, AJpegCutShortLoadsWithAWarning)
{
    // A gradient gives the JPEG real content, so cutting the file short changes how it decodes.
    QImage photo(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x, 2 * y, (x * y) % 256));
    }
    ASSERT_TRUE(WritePicture(kStorage + "/whole.jpg", photo, "jpeg"));
    QFile whole(tavo::path(kStorage + "/whole.jpg"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Keeps the first 60 percent of the bytes.
    ASSERT_TRUE(WriteBytes(kStorage + "/torn.jpg", bytes.left(bytes.size() * 6 / 10)));
    ASSERT_FALSE(QImage(tavo::path(kStorage + "/torn.jpg")).isNull()) << "the decoder takes it, grey where it ends";
    Open();

    QString message;
    Load("torn.jpg", nullptr, &message);
    // The warning comes in a box at load time.
    EXPECT_EQ(message, "The picture torn.jpg is cut short: the part its file lacks shows grey in the preview and "
                       "prints grey");
    ASSERT_TRUE(m_pDialog->m_bLoaded[0]) << "the picture is still taken";
    // The picture keeps its full 160 x 120 size; only the content of the missing part is lost.
    EXPECT_EQ(m_pDialog->m_SlotImage[0].size(), QSize(160, 120));

    // a box here would be closed as unexpected and reported
    Load("whole.jpg");
    EXPECT_TRUE(m_pDialog->m_bLoaded[1]);
    EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
}

TEST_F(ImageScreen, AThreePageTiffLoadsTheChosenPage)
{
    // Three pages of different sizes and colours, so the page taken can be identified by both.
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/three.tif"),
                                   {{{30, 20}, Qt::red}, {{31, 21}, Qt::green}, {{32, 22}, Qt::blue}}));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/one.TIFF"), {{{17, 9}, Qt::red}}));
    Open();
    bool chooserOpened = false;
    // Two presses on pushButton and then pushButton_3 take the third page, as the blue 32 x 22
    // result shows.
    Load("three.tif", [&chooserOpened](page_select_dialog* chooser) {
        chooserOpened = true;
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
    });
    EXPECT_TRUE(chooserOpened);
    ASSERT_TRUE(m_pDialog->m_bLoaded[0]);
    EXPECT_EQ(m_pDialog->m_SlotImage[0].size(), QSize(32, 22));
    EXPECT_EQ(m_pDialog->m_SlotImage[0].pixelColor(5, 5), QColor(Qt::blue));

    // A single-page file with an upper-case ".TIFF" extension loads into the next slot without the
    // chooser.
    Load("one.TIFF");
    EXPECT_EQ(m_pDialog->m_SlotImage[1].size(), QSize(17, 9)) << "one page: no chooser";

    // Pages of 64-bit samples: the chooser steps over them, the page taken
    // is refused by its number and the screen goes on.
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/float.tif"),
                                   {{{4, 3}, Qt::red, true}, {{5, 2}, Qt::green, true}}));
    QString message;
    Load("float.tif", [](page_select_dialog* chooser) {
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton_2")->click();
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
    }, &message);
    // The refused page leaves the count at 2 and slot 2 empty.
    EXPECT_EQ(message, "Cannot read page 2 of the picture float.tif");
    EXPECT_EQ(m_pDialog->m_iImageCount, 2);
    EXPECT_FALSE(m_pDialog->m_bLoaded[2]);
}

TEST_F(ImageScreen, PrintSendsOneDocumentWithTheSelectedSlotsInOrder)
{
    _Printer_Settings_ settings{};
    settings.Quality = 0x23;
    settings.CutOption = PS_CUT_EVERY_PAGE;
    settings.MediaType = PS_MEDIA_GAP;
    settings.PaperMaterial = 6;
    settings.Layout = 1;
    // The settings are placed in the mirror so that they appear in the print frames checked below.
    g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) { m.m_PrinterSettings = settings; });
    Open();
    ASSERT_NO_FATAL_FAILURE(LoadPictures(3));
    // Tapping thumbnail 2 selects slot 2 (0x04) and Box(1) adds slot 0 (0x01), giving 0x05.
    QTest::mouseClick(Thumb(2), Qt::LeftButton);
    Box(1)->setChecked(true);
    ASSERT_EQ(m_pDialog->m_SelectMask, 0x05);
    // Copies start at 1, so two increments give 3.
    Button("IncCopy")->click();
    Button("IncCopy")->click();
    ASSERT_EQ(m_pDialog->m_iCopies, 3);

    m_Server->ClearFrames();
    Button("BtnPrint")->click();
    const QList<CFakeFrame> frames = ScreenFrames();
    // The frames are one document: start, one image frame per selected slot, and end.
    ASSERT_EQ(frames.size(), 4);
    EXPECT_EQ(frames[0].Command(), static_cast<uint32_t>(CMD_START_DOC));
    EXPECT_EQ(frames[3].Command(), static_cast<uint32_t>(CMD_END_DOC));
    // The slots print in ascending order, even though slot 2 was selected first.
    const int printed[] = {0, 2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(printed[i]);
        const CFakeFrame& f = frames[1 + i];
        const QImage& image = m_pDialog->m_SlotImage[printed[i]];
        ASSERT_EQ(f.Command(), static_cast<uint32_t>(CMD_PRINT_IMAGE));
        // RGB888 rows are padded to whole words. Slot 0 is 10 pixels wide, so 30 bytes of pixels
        // take a 32-byte row, and 20 rows give 640 bytes.
        const uint32_t size = static_cast<uint32_t>(image.bytesPerLine() * image.height());
        // Word 1 is the slot's width, word 2 matches the height of 20, word 3 is the byte size
        // above, word 6 is the quality 0x23 and word 10 the paper material 6.
        const uint32_t expected[15] = {60, static_cast<uint32_t>(image.width()), 20, size, 3, 3, 0x23, 0, 1, 1, 6, 1, 0,
                                       1, 0};
        for (int w = 0; w < 15; ++w)
            EXPECT_EQ(f.Word(w), expected[w]) << "word " << w;
        // The rows as stored; the padding at the end of each row carries nothing.
        ASSERT_EQ(f.Trailing.size(), static_cast<int>(size));
        // Only the width x 3 bytes of pixels in each row are compared, not the padding.
        for (int y = 0; y < image.height(); ++y) {
            EXPECT_EQ(f.Trailing.mid(y * image.bytesPerLine(), image.width() * 3),
                      QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3))
                << "row " << y;
        }
    }
    EXPECT_EQ(m_pDialog->m_SelectMask, 0x05) << "printing keeps the selection";
}

TEST_F(ImageScreen, PrintWithoutPicturesOrSelectionOnlyTellsTheOperator)
{
    Open();
    m_Server->ClearFrames();
    // With no pictures loaded, the print is refused with a box.
    EXPECT_EQ(MessageOf([&] { Button("BtnPrint")->click(); }), "Image is empty. Load Image.");
    ASSERT_NO_FATAL_FAILURE(LoadPictures(1));
    // With pictures loaded but none selected, a different box is shown.
    EXPECT_EQ(MessageOf([&] { Button("BtnPrint")->click(); }), "Select Image.");
    // Neither refusal sends any frame.
    EXPECT_TRUE(ScreenFrames().isEmpty());
}

TEST_F(ImageScreen, CopiesStayWithinOneToAHundred)
{
    Open();
    // 120 increments stop at 100, and 120 decrements then stop at 1.
    for (int i = 0; i < 120; ++i)
        Button("IncCopy")->click();
    EXPECT_EQ(m_pDialog->m_iCopies, 100);
    for (int i = 0; i < 120; ++i)
        Button("DecCopy")->click();
    EXPECT_EQ(m_pDialog->m_iCopies, 1);
    EXPECT_EQ(Child<vorelLineEdit>("prtCopies")->text(), "1");

    // The number pad, left of the field; an entry outside 1..100 is brought
    // into range and the operator told so.
    struct Case {
        const char* entry;
        int copies;
        bool told;
    } const pad[] = {{"", 1, true},   {"abc", 1, true},    {"0", 1, true}, {"-5", 1, true},
                     {"250", 100, true}, {"65537", 100, true}, {"42", 42, false}, {"100", 100, false}};
    for (const Case& c : pad) {
        SCOPED_TRACE(c.entry);
        QPoint at;
        // The pad's handler records where it opened, types the entry and presses enter.
        OnModal<numkeyDialog>([&](numkeyDialog* p) {
            at = p->pos();
            p->findChild<QLineEdit*>("lineEdit")->setText(QString::fromLatin1(c.entry));
            p->findChild<QPushButton*>("enterButton")->click();
        });
        QString said;
        // The notice is captured only when one is expected; an unexpected box would be closed and
        // reported.
        if (c.told)
            OnRangeNotice(&said);
        // A press on the copies field opens the number pad.
        emit Child<vorelLineEdit>("prtCopies")->clicked();
        EXPECT_EQ(at, QPoint(230, 95));
        EXPECT_EQ(m_pDialog->m_iCopies, c.copies);
        EXPECT_EQ(Child<vorelLineEdit>("prtCopies")->text(), QString::number(c.copies));
        if (c.told) {
            // For example, "250" is clamped to 100 and the notice reads "\"250\" is outside 1 to
            // 100: 100 is used."; "65537" also gives 100.
            EXPECT_EQ(said, QStringLiteral("<font size = 15>\"%1\" is outside 1 to 100: %2 is used.</font>")
                                .arg(QString::fromLatin1(c.entry))
                                .arg(c.copies));
        }
    }
    const struct {
        const char* text;
        int copies;
        bool told;
    } field[] = {{"0", 1, true}, {"65535", 100, true}, {"7", 7, false}, {"x", 1, true}};
    // Typing straight into the field and finishing the edit follows the same rule. Text that is
    // not a number gives 1 and a notice; 65535 gives 100.
    for (const auto& c : field) {
        SCOPED_TRACE(c.text);
        QString said;
        if (c.told)
            OnRangeNotice(&said);
        Child<vorelLineEdit>("prtCopies")->setText(QString::fromLatin1(c.text));
        emit Child<vorelLineEdit>("prtCopies")->editingFinished();
        EXPECT_EQ(m_pDialog->m_iCopies, c.copies);
        EXPECT_EQ(Child<vorelLineEdit>("prtCopies")->text(), QString::number(c.copies));
        EXPECT_EQ(said.contains(QStringLiteral("is outside 1 to 100")), c.told);
    }
}

TEST_F(ImageScreen, TheQualityDialogKeepsTheFlagBits)
{
    struct Case {
        uint8_t before;
        int item;             // chosen in the dialog
        int checkedOnOpen;    // the item the dialog opens with
        uint8_t after;
        const char* caption;
    } const cases[] = {
        {0x34, 2, 0, 0x32, "Quality:\nLow"},   {0x24, 3, 0, 0x21, "Quality:\nDraft"},
        {0x02, 0, 2, 0x04, "Quality:\nHigh"},  {0x17, 1, 3, 0x13, "Quality:\nMedium"},
    };
    // The cases run one after another on the same dialog; each sets its own quality before the
    // press.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // The level sits in the low bits and flag bits sit above it. For example, 0x34 with Low
        // chosen becomes 0x32: 0x30 is kept and the level becomes 2.
        SetQuality(c.before);
        int opened = -1;
        Qt::WindowFlags flags;
        // The handler records the item checked on opening and the window flags, then picks the
        // case's item and closes.
        OnModal<vorelRadiobtDialog>([&](vorelRadiobtDialog* d) {
            opened = d->getCheckedItem();
            flags = d->windowFlags();
            d->m_pRadio[c.item]->click();
            d->m_pBtnClose->click();
        });
        Button("btQuality")->click();
        // The dialog opens on the item of the current level: 4 opens item 0 and 2 opens item 2,
        // while 7 opens item 3.
        EXPECT_EQ(opened, c.checkedOnOpen);
        EXPECT_EQ(flags, Qt::Dialog | Qt::CustomizeWindowHint);
        EXPECT_EQ(Quality(), c.after);
        EXPECT_EQ(Button("btQuality")->text(), c.caption);
    }
}

TEST_F(ImageScreen, PhotoModeSetsAndClearsItsBit)
{
    SetQuality(0x24);
    Open();
    // The photo box reflects bit 0x20 of the quality when the dialog opens.
    EXPECT_TRUE(Child<QCheckBox>("chkPhotoMode")->isChecked()) << "checked on opening with 0x20 set";
    Child<QCheckBox>("chkPhotoMode")->setChecked(false);
    // Clearing the box clears only 0x20, and checking it again sets only 0x20.
    EXPECT_EQ(Quality(), 0x04);
    Child<QCheckBox>("chkPhotoMode")->setChecked(true);
    EXPECT_EQ(Quality(), 0x24);
    m_Server->ClearFrames();
    EXPECT_TRUE(ScreenFrames().isEmpty()) << "the panel's memory only";
}

TEST_F(ImageScreen, DownloadModePrintNamesTheCheckedSlots)
{
    _Printer_Settings_ settings{};
    settings.Quality = 0x13;
    settings.CutOption = PS_CUT_END_OF_JOB;
    settings.MediaType = PS_MEDIA_BLACK_MARK;
    settings.PaperMaterial = 7;
    settings.Layout = 1;
    g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) { m.m_PrinterSettings = settings; });
    Open();
    ASSERT_NO_FATAL_FAILURE(LoadPictures(3));
    m_Server->ClearFrames();
    // Loading sends nothing while download mode is off.
    EXPECT_TRUE(ScreenFrames().isEmpty()) << "no load downloads: the mode is off";
    // The slot is called directly because its button is hidden while the mode is off; with nothing
    // selected, it shows the same box as the print button.
    EXPECT_EQ(MessageOf([&] { m_pDialog->on_BtnSinglePrt_clicked(); }), "Select Image.");
    // Boxes 1 and 3 select slots 0 and 2.
    Box(1)->setChecked(true);
    Box(3)->setChecked(true);
    // One increment makes 2 copies.
    Button("IncCopy")->click();
    m_Server->ClearFrames();
    m_pDialog->on_BtnSinglePrt_clicked();
    const QList<CFakeFrame> frames = ScreenFrames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].Command(), static_cast<uint32_t>(CMD_PRINT_DOWN_IMAGE));
    // Word 1 carries the quality 0x13, word 2 the media type, word 3 the paper material 7 and the
    // last word the cut option.
    const uint32_t expected[10] = {5, 0x13, PS_MEDIA_BLACK_MARK, 7, 0, 1, 2, 0, PS_CUT_END_OF_JOB, 1};
    for (int w = 0; w < 10; ++w)
        EXPECT_EQ(frames[0].Word(w), expected[w]) << "word " << w;

    CLogLines log;
    // The request is logged, but the dialog's download-mode flag stays false.
    m_pDialog->SetDownloadMode(1);
    EXPECT_EQ(log.Count("[RIR][INFO]SetDownloadMode:  DownloadMode = 1"), 1);
    EXPECT_FALSE(m_pDialog->m_bDownloadMode);
}

TEST_F(ImageScreen, TheStatusStripFollowsTheLastReplies)
{
    // The cause line under the pictures names what the marks only flag, in
    // the main screen's words.
    struct Case {
        uint8_t state, ink, paper;
        bool error, inkError, paperError;
        uint32_t bits;
        const char* cause;
    } const cases[] = {
        {1, 1, 1, false, false, false, 0, ""},
        {2, 1, 2, false, false, false, 0, ""},
        {15, 1, 1, true, false, false, 0, "PRINTER : WAIT PRINTING (OVERHEATING)"},
        {1, 2, 1, false, true, false, 0, "INK : EMPTY"},
        {1, 1, 0, false, false, true, 0, "PAPER : NO PAPER"},
        {3, 0, 10, true, true, true, 0, "PRINTER : ERROR   PAPER : COVER OPENED   INK : NO INK"},
        {4, 1, 1, true, false, false, 0x81, "PRINTER : ERROR(81|COVER|PAPER EMPTY)"},
        {7, 1, 1, true, false, false, 0x1, "PRINTER : COVER OPEN"},
    };
    Open();
    // With the chain stopped, every refresh in this test is one the test runs itself.
    StopStatusChain();
    // Before the pen has answered there are no values, rather than zeros.
    m_pDialog->slot_StatusCheckTimer();
    StopStatusChain();
    EXPECT_TRUE(Child<QLabel>("lblCheckInfo")->text().startsWith("TSR:--\r\nTEMP:--\r\n"))
        << Child<QLabel>("lblCheckInfo")->text().toStdString();
    // The pen's reply has TSR -1 and temperature 47.
    _DevSub_TsrTempReply_ pen{DevSub_GetTsrTemp, -1, 47};
    // Only the GetTsrTemp subcommand gets a reply; other CMD_DEV requests get an empty one.
    m_Server->SetReply(CMD_DEV, [&pen](const CFakeFrame& request) {
        return request.Word(0) == static_cast<uint32_t>(DevSub_GetTsrTemp) ? CFakePrintServer::RecordFrame(CMD_DEV, pen)
                                                                           : QByteArray();
    });
    for (const Case& c : cases) {
        // Each case is traced by its numbers: state 3, ink 0 and paper 10 show as 310.
        SCOPED_TRACE(static_cast<int>(c.state) * 100 + c.ink * 10 + c.paper);
        _GetStatus2Body_ body{};
        body.PrinterState = c.state;
        body.InkState = c.ink;
        body.PaperState = c.paper;
        body.ErrorBits = c.bits;
        body.InkPercent[0] = 40;
        body.InkPercent[1] = 7;
        body.InkPercent[2] = 55;
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(body));
        // The refresh runs only after the mirror holds this case's reply; otherwise it would show
        // the previous case.
        ASSERT_TRUE(WaitUntil([&] {
            const _GetStatus2Body_ now = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
            return now.PrinterState == body.PrinterState && now.InkState == c.ink && now.PaperState == c.paper &&
                   now.ErrorBits == c.bits;
        }));
        m_pDialog->slot_StatusCheckTimer();
        EXPECT_EQ(Child<QRadioButton>("radioError")->isChecked(), c.error);
        EXPECT_EQ(Child<QRadioButton>("radioInk")->isChecked(), c.inkError);
        EXPECT_EQ(Child<QRadioButton>("radioPaper")->isChecked(), c.paperError);
        // The state shows in the caption's colour: red for a fault only.
        EXPECT_EQ(ShowsRed(Child<QRadioButton>("radioError")), c.error);
        EXPECT_EQ(ShowsRed(Child<QRadioButton>("radioInk")), c.inkError);
        EXPECT_EQ(ShowsRed(Child<QRadioButton>("radioPaper")), c.paperError);
        EXPECT_EQ(Child<QLabel>("lblPrinterCause")->text(), QString::fromUtf8(c.cause));
    }
    // Waits until the pen's TSR of -1 has reached the mirror.
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_iPenTsr) == -1; }));
    StopStatusChain();
    Sent();   // the requests of earlier refreshes are in
    m_Server->ClearFrames();
    m_pDialog->slot_StatusCheckTimer();
    // The TSR of -1 shows as 4294967295, the same bits read as an unsigned 32-bit number.
    EXPECT_EQ(Child<QLabel>("lblCheckInfo")->text(), "TSR:4294967295\r\nTEMP:47\r\nINK:7");
    EXPECT_TRUE(StatusTimer()->isActive()) << "the next refresh is armed";
    StopStatusChain();
    Sent();
    const QList<CFakeFrame> requests = m_Server->FramesOf(CMD_DEV);
    ASSERT_EQ(requests.size(), 1) << "one request per refresh";
    // The single request is 28 words: word 0 is 35 and every other word is 0.
    for (int w = 0; w < 28; ++w)
        EXPECT_EQ(requests[0].Word(w), w == 0 ? 35u : 0u) << "word " << w;

    // Without the print server the line says that, not the last state.
    m_Server->DisconnectClient();
    // The refresh below runs only once the screen's link state is LINK_LOST.
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_LOST; }));
    m_pDialog->slot_StatusCheckTimer();
    StopStatusChain();
    EXPECT_EQ(Child<QLabel>("lblPrinterCause")->text(), LinkStateText(LINK_LOST));
}

TEST_F(ImageScreen, TheStatusChainRunsOnItsOwnAndEndsWithTheScreen)
{
    Open();
    // With the chain left running, three CMD_DEV frames arrive without any refresh being run by
    // hand.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 3)) << "three refreshes";
    // Destroying the dialog stops its timer, so the CMD_DEV count stays where it is.
    m_pDialog.reset();
    Sent();
    const int after = m_Server->FramesOf(CMD_DEV).size();
    Sent(50);
    Sent(50);
    EXPECT_EQ(m_Server->FramesOf(CMD_DEV).size(), after) << "no refresh after the screen is gone";
}

TEST_F(ImageScreen, PauseTogglesWithItsCaptionAndShowsAPauseFromElsewhere)
{
    Open();
    StopStatusChain();
    m_Server->ClearFrames();
    // The first press pauses (word 0 is 1) and the second resumes (word 0 is 0), with the caption
    // switching each time.
    Button("btnPause")->click();
    EXPECT_EQ(Button("btnPause")->text(), "RESUME\nPrinting");
    Button("btnPause")->click();
    EXPECT_EQ(Button("btnPause")->text(), "PAUSE\nPrinting");
    const QList<CFakeFrame> frames = ScreenFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].Command(), static_cast<uint32_t>(CMD_PRINT_PAUSE));
    EXPECT_EQ(frames[0].Word(0), 1u);
    EXPECT_EQ(frames[1].Word(0), 0u);

    m_pDialog.reset();
    // Pausing through the controller while no dialog is open: a dialog opened afterwards shows
    // "RESUME" from the start.
    g_PtrCtrl->DoPausePrinting(1);
    Open();
    EXPECT_EQ(Button("btnPause")->text(), "RESUME\nPrinting");
}

TEST_F(ImageScreen, EachOperatorButtonSendsItsRequestWhateverTheState)
{
    struct Case {
        const char* button;
        const char* caption;
        uint32_t command;
        int words;
        uint32_t word0, word1;
    } const cases[] = {
        {"BtnPaperForward", "Forward", CMD_FEED_PAPER, 2, 200, 0},
        {"BtnEject", "Eject", CMD_EJECT_PAPER, 0, 0, 0},
        {"BtnCutPaper", "Cut", CMD_CUT_PAPER, 0, 0, 0},
        {"BtnDecap", "Decap Ink", CMD_CARTRIDGE_CHANGE, 1, 0, 0},
        {"BtnCap", "Cap Ink", CMD_CARTRIDGE_CHANGE, 1, 1, 0},
        {"BtnServicing", "Servicing", CMD_HEAD_CLEANING, 0, 0, 0},
        {"btStop", "STOP\nPRINTING", CMD_STOPPRINTING, 0, 0, 0},
    };
    // The printer in error: nothing holds a request back.
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(3, 0, 0));
    // The printer is in the error state before the dialog opens, so every button below is pressed
    // in that state.
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == 3; }));
    Open();
    StopStatusChain();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(Button(c.button)->text(), c.caption);
        m_Server->ClearFrames();
        QTest::mouseClick(Button(c.button), Qt::LeftButton);
        const QList<CFakeFrame> frames = ScreenFrames();
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0].Command(), c.command);
        // Only as many words are checked as each command carries.
        if (c.words > 0) {
            EXPECT_EQ(frames[0].Word(0), c.word0);
        }
        if (c.words > 1) {
            EXPECT_EQ(frames[0].Word(1), c.word1);
        }
    }
}

TEST_F(ImageScreen, QaOpensTheFactoryTestHub)
{
    Open();
    bool seen = false;
    OnModal<printer_test>([&](printer_test* hub) {
        seen = true;
        // Compared through the mask, so the hub may carry other flags besides these.
        EXPECT_EQ(hub->windowFlags() & kServiceFlags, kServiceFlags);
        EXPECT_EQ(hub->parentWidget(), m_pDialog.get());
        // Closing the hub ends its modal run, so the click on btnQAVal returns.
        hub->findChild<QPushButton*>("pushButton")->click();
    });
    Button("btnQAVal")->click();
    EXPECT_TRUE(seen);
}

}  // namespace
