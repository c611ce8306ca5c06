// appUkt's picture path without a print server: the picture reader of the
// three pickers (which reader a file name reaches, the page chooser on PDF
// pages, failures), the image print screen's modes and status strip over a
// printer link whose frames the test records, the older file dialogs, the
// label editor's opening length and the demo menu's Image Editor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

#include <poppler-qt5.h>

#include <cstring>
#include <functional>
#include <memory>

#include "content_files.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_demo_menu.h"
#include "dialog_labeleditor.h"
#include "dialogdirsel.h"
#include "fileexplorer.h"
#include "imagedialog.h"
#include "modal_driver.h"
#include "multipage_tiff.h"
#include "page_select_dialog.h"
#include "picture_file.h"
#include "protocol_frame.h"
#include "protocol_printer.h"
#include "settings_app.h"

namespace {

// Logical path of the panel's storage. Tests hand it through tavo::path, and the file browser
// lists it as its "Printer" root.
const QString kStorage = QStringLiteral("/home/root/download");
// Folder where the demo menu's Image Editor stores its results; Stored() lists its files.
const QString kEdit = QStringLiteral("/home/root/download/edit");
// An A4 page at 300 dpi.
const QSize kA4At300(2480, 3508);

// A solid picture of w x h pixels in one colour, used where only the size or colour matters.
QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Dark at the centre of page i's square (WritePdf), rendered at `dpi`.
bool ShowsPage(const QImage& page, int i, int dpi)
{
    // Converts the square's centre from PDF points (72 per inch) to pixels. For page 1 at 300 dpi,
    // x = 250 * 300 / 72 = 1041 and y = 100 * 300 / 72 = 416 (integer division). A null page is
    // tested first, so no pixel of it is ever read; qGray below 60 counts as dark.
    const int x = (100 + 150 * i) * dpi / 72;
    const int y = 100 * dpi / 72;
    return !page.isNull() && qGray(page.pixel(x, y)) < 60;
}

// The frames a printer link of the test's own sends: each frame's command,
// and whether the image print screen showed its previews when a stored
// picture went out.
struct CSentFrames {
    // Command of each full frame, in the order sent.
    QList<uint32_t> Commands;
    // One entry per CMD_DOWNLOAD_IMAGE frame: true only when the large preview and that slot's
    // thumbnail both held a pixmap at that moment.
    QList<bool> PreviewShownAtDownload;
    // Screen to inspect for previews; null outside ClassicImageDialog, so RecordFrame records
    // commands only.
    ImageDialog* Screen = nullptr;
};
// RecordFrame is handed over as a bare function and gets no context, so the record lives here and
// each SetUp resets it.
CSentFrames g_Sent;

// Write callback of the test's printer link. Only chunks exactly PACKET_SIZE long are parsed as
// frames; any other length is skipped.
void RecordFrame(const char* data, int len)
{
    if (len != PACKET_SIZE)
        return;   // the pixels after a picture's frame
    _PacketT frame;
    std::memcpy(&frame, data, sizeof frame);
    g_Sent.Commands << frame.Command;
    if (frame.Command == CMD_DOWNLOAD_IMAGE && g_Sent.Screen != nullptr) {
        const QLabel* large = g_Sent.Screen->findChild<QLabel*>("label_Image");
        // Body word 3 of a download frame names the target slot, which picks the label_Img<slot>
        // thumbnail. A missing thumbnail records false.
        const int slot = int(PacketBodyWord(frame, 3));
        const QLabel* thumb = g_Sent.Screen->findChild<QLabel*>(QStringLiteral("label_Img%1").arg(slot));
        g_Sent.PreviewShownAtDownload << (!large->pixmap(Qt::ReturnByValue).isNull() &&
                                          thumb != nullptr && !thumb->pixmap(Qt::ReturnByValue).isNull());
    }
}

// Gives each test empty storage, no sticks, default settings, a cleared list of unexpected modals,
// and a printer link whose frames go to g_Sent.
class ClassicPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both trees are removed under tavo::path, so earlier runs leave no pictures, sticks or
        // mounts. Removing the mount table below means no stick is mounted.
        for (const char* dir : {"/home/root/download", "/run"})
            QDir(tavo::path(dir)).removeRecursively();
        QFile::remove(tavo::path("/etc/mtab"));
        // Sets the panel time divisor to 20 for every test; TearDown puts back 1.
        CPanelTime::SetDivisor(20);
        g_AppConfig = settings_app();
        UnexpectedModals().clear();
        g_Sent = CSentFrames();
        // The previous global link is kept so TearDown can restore it.
        m_pOldLink = g_PtrCtrl;
        m_pLink = std::make_unique<CTavoPrinter>();
        // The link gets RecordFrame as its write callback, so every frame the code under test
        // sends is recorded.
        m_pLink->SetWriteCB(RecordFrame);
        g_PtrCtrl = m_pLink.get();
    }
    void TearDown() override
    {
        // The order matters. The screen pointer is cleared, and the global link restored, before
        // the test's link is destroyed, so g_PtrCtrl never points at a freed link.
        g_Sent.Screen = nullptr;
        g_PtrCtrl = m_pOldLink;
        m_pLink.reset();
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        // A modal dialog that no OnModal handler claimed fails the test here, listed by name.
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }
    // Number of recorded frames carrying this command.
    static int CountOf(uint32_t command) { return g_Sent.Commands.count(command); }

    CTavoPrinter* m_pOldLink = nullptr;
    std::unique_ptr<CTavoPrinter> m_pLink;
};

// ---- the picture reader and the page chooser ----------------------------------------

TEST_F(ClassicPicture, TheLastPartOfTheNameChoosesTheReader)
{
    // The name "a.b.pdf" checks that only the last dot-separated part picks the reader.
    ASSERT_TRUE(WritePdf(kStorage + "/a.b.pdf", 1));
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/a.b.pdf"), tavo::path(kStorage + "/UPPER.PDF")));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/one.tif"), {{{30, 20}, Qt::red}}));
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/one.tif"), tavo::path(kStorage + "/ONE.TIFF")));
    // The suffix is png, even though ".pdf" appears earlier in the name.
    ASSERT_TRUE(WritePicture(kStorage + "/a.pdf.png", Filled(11, 7, Qt::blue), "png"));
    // A PNG named .pdf goes to the PDF reader, which fails on it; a PDF named
    // .png to the picture loader, which knows no PDF.
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/a.pdf.png"), tavo::path(kStorage + "/picture.pdf")));
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/a.b.pdf"), tavo::path(kStorage + "/document.png")));
    // Each file name with the size its picture must have.
    struct Case {
        const char* name;
        QSize size;   // empty: no picture
    } const cases[] = {
        {"a.b.pdf", kA4At300}, {"UPPER.PDF", kA4At300},   {"one.tif", {30, 20}},  {"ONE.TIFF", {30, 20}},
        {"a.pdf.png", {11, 7}}, {"picture.pdf", {}},       {"document.png", {}},   {"missing.png", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-page file opens no chooser (an unexpected one would be
        // closed and reported at the end).
        const QImage image = ReadPictureFile(kStorage + "/" + c.name, nullptr);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        // A tolerance of 2 pixels allows for rounding. A4 is 210 x 297 mm, which at 300 dpi is
        // 2480.3 x 3507.9 pixels.
        EXPECT_NEAR(image.width(), c.size.width(), 2);
        EXPECT_NEAR(image.height(), c.size.height(), 2);
    }
    // PictureSuffix gives the part after the last dot, upper-cased, ignoring any folders: "x.TiFf"
    // gives "TIFF".
    EXPECT_EQ(PictureSuffix("a.b.pdf"), "PDF");
    EXPECT_EQ(PictureSuffix("/run/media/sda1/x.TiFf"), "TIFF");
}

TEST_F(ClassicPicture, LockedEmptyAndUnreadablePdfsGiveNothing)
{
    // The locked file is made from this plain one-page PDF.
    ASSERT_TRUE(WritePdf(kStorage + "/plain.pdf", 1));
    ASSERT_TRUE(WriteEncryptedPdf(kStorage + "/locked.pdf", kStorage + "/plain.pdf"));
    ASSERT_TRUE(WritePdfWithoutPages(kStorage + "/empty.pdf"));
    ASSERT_TRUE(WriteBytes(kStorage + "/words.pdf", "not a PDF"));
    // A password-locked PDF, a PDF with no pages and a file of plain words all give a null
    // picture.
    for (const char* name : {"locked.pdf", "empty.pdf", "words.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadPictureFile(kStorage + "/" + name, nullptr).isNull());
    }
}

TEST_F(ClassicPicture, TheChooserStepsThroughAThreePageDocumentAndOkLetsItGo)
{
    ASSERT_TRUE(WritePdf(kStorage + "/three.pdf", 3));
    // doc is declared before the chooser, so the chooser is destroyed first and never outlives the
    // document it was given.
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(tavo::path(kStorage + "/three.pdf")));
    ASSERT_TRUE(doc);
    page_select_dialog chooser;
    chooser.setPdfDoc(doc.get());
    chooser.show();
    QLabel* number = chooser.findChild<QLabel*>("PageNumLabel");
    QLabel* preview = chooser.findChild<QLabel*>("label");
    auto press = [&](const char* name) { chooser.findChild<QPushButton*>(name)->click(); };
    EXPECT_EQ(chooser.SourceKind(), int(PAGE_SOURCE_PDF));
    // The label counts pages from 1, while GetPageIdx counts from 0.
    EXPECT_EQ(number->text(), "1/3");
    EXPECT_FALSE(chooser.findChild<QLabel*>("label_2")->isVisible()) << "the loading picture is gone again";
    const QImage first = preview->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_FALSE(first.isNull());
    // The first page's preview is scaled to fit inside the preview label.
    EXPECT_LE(first.width(), preview->width());
    EXPECT_LE(first.height(), preview->height());

    // pushButton_2 steps back and pushButton steps forward. Both stop at the ends rather than
    // wrapping around.
    press("pushButton_2");   // previous on the first page
    EXPECT_EQ(number->text(), "1/3");
    EXPECT_EQ(chooser.GetPageIdx(), 0);
    press("pushButton");
    press("pushButton");
    EXPECT_EQ(number->text(), "3/3");
    press("pushButton");   // next on the last page
    EXPECT_EQ(number->text(), "3/3");
    EXPECT_EQ(chooser.GetPageIdx(), 2);
    // The preview follows the page: page 3 differs from page 1.
    EXPECT_NE(preview->pixmap(Qt::ReturnByValue).toImage(), first);
    for (const char* name : {"pushButton", "pushButton_2", "pushButton_3"})
        EXPECT_TRUE(chooser.findChild<QPushButton*>(name)->isEnabled()) << name;

    // Pressing OK drops the chooser's source but keeps the chosen index (2, the third page).
    EXPECT_TRUE(chooser.HasSource());
    press("pushButton_3");   // OK
    EXPECT_FALSE(chooser.HasSource());
    EXPECT_EQ(chooser.GetPageIdx(), 2);
}

TEST_F(ClassicPicture, APageTheDocumentDoesNotGiveShowsAnEmptyPreview)
{
    ASSERT_TRUE(WritePdfWithoutPages(kStorage + "/empty.pdf"));
    std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(tavo::path(kStorage + "/empty.pdf")));
    ASSERT_TRUE(doc);
    page_select_dialog chooser;
    chooser.setPdfDoc(doc.get());
    // With zero pages the index stays 0, the preview stays empty, and no button is disabled.
    EXPECT_EQ(chooser.GetPageIdx(), 0);
    EXPECT_TRUE(chooser.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).isNull());
    for (const char* name : {"pushButton", "pushButton_2", "pushButton_3"})
        EXPECT_TRUE(chooser.findChild<QPushButton*>(name)->isEnabled()) << name;
}

TEST_F(ClassicPicture, ASeveralPageFileIsReadAtThePageChosen)
{
    ASSERT_TRUE(WritePdf(kStorage + "/three.pdf", 3));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/three.TIFF"),
                                   {{{30, 20}, Qt::red}, {{31, 21}, Qt::green}, {{32, 22}, Qt::blue}}));
    QString shown;
    // OnModal handles the next page chooser ReadPictureFile opens. One "next" then OK picks index
    // 1, the second page, which ShowsPage checks by square position.
    OnModal<page_select_dialog>([&](page_select_dialog* chooser) {
        shown = chooser->findChild<QLabel*>("PageNumLabel")->text();
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
    });
    const QImage page = ReadPictureFile(kStorage + "/three.pdf", nullptr);
    // The chooser always opens on the first page.
    EXPECT_EQ(shown, "1/3");
    EXPECT_NEAR(page.width(), kA4At300.width(), 2);
    EXPECT_TRUE(ShowsPage(page, 1, 300));
    EXPECT_FALSE(ShowsPage(page, 0, 300));

    shown.clear();
    // Two "next" presses pick the TIFF's third frame: 32 x 22 and blue.
    OnModal<page_select_dialog>([&](page_select_dialog* chooser) {
        shown = chooser->findChild<QLabel*>("PageNumLabel")->text();
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
    });
    const QImage frame = ReadPictureFile(kStorage + "/three.TIFF", nullptr);
    EXPECT_EQ(shown, "1/3");
    EXPECT_EQ(frame.size(), QSize(32, 22));
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(Qt::blue));
}

// ---- the image print screen --------------------------------------------------------

class ClassicImageDialog : public ClassicPicture
{
protected:
    void SetUp() override
    {
        ClassicPicture::SetUp();
        // The screen is registered in g_Sent, so RecordFrame can check its previews whenever a
        // download frame goes out.
        m_pScreen = std::make_unique<ImageDialog>();
        g_Sent.Screen = m_pScreen.get();
        m_pScreen->show();
    }
    void TearDown() override
    {
        // The pointer is cleared before the screen is destroyed, so any later frame never touches
        // freed widgets.
        g_Sent.Screen = nullptr;
        m_pScreen.reset();
        ClassicPicture::TearDown();
    }
    QPushButton* Button(const char* name) const { return m_pScreen->findChild<QPushButton*>(name); }
    // Loads a storage file through the Load button and the browser. roots is handed to
    // LoadThroughExplorer (1 here, where the storage is the only root), and message, if given,
    // receives the message the load shows.
    void Load(const QString& name, int roots = 1, QString* message = nullptr)
    {
        // Passing no chooser handler means a multi-page file would open a chooser that gets
        // reported as unexpected.
        EXPECT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), name, roots, nullptr, message)) << name.toStdString();
    }
    std::unique_ptr<ImageDialog> m_pScreen;
};

TEST_F(ClassicImageDialog, TheFormHasTheModeButtonAndNoPauseReadoutOrQa)
{
    // None of these widgets may exist on the form at all.
    for (const char* gone : {"btnPause", "lblCheckInfo", "btnQAVal"})
        EXPECT_EQ(m_pScreen->findChild<QWidget*>(gone), nullptr) << gone;
    QPushButton* mode = Button("BtnDownloadMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->geometry(), QRect(580, 20, 151, 50));
    EXPECT_EQ(Button("BtnLoadImage")->y(), 100);
    EXPECT_EQ(m_pScreen->findChild<QWidget*>("groupBox")->pos(), QPoint(740, 0));
    EXPECT_EQ(m_pScreen->findChild<QWidget*>("groupBox_2")->pos(), QPoint(880, 140));
    // The mode and single-print buttons exist but are not visible on the shown screen.
    EXPECT_FALSE(mode->isVisible());
    EXPECT_FALSE(Button("BtnSinglePrt")->isVisible());
}

TEST_F(ClassicImageDialog, TwoTogglesBringBackImmediateMode)
{
    QPushButton* mode = Button("BtnDownloadMode");
    struct Step {
        const char* caption;
        bool print;
        bool single;
    } const steps[] = {{"Print Mode\n(Immediately)", true, false},
                       {"Print Mode\n(Download)", false, true},
                       {"Print Mode\n(Immediately)", true, false}};
    // Step 0 is the starting state; each later step follows one click on the mode button. Print is
    // enabled only in immediate mode, single print only in download mode.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            mode->click();
        EXPECT_EQ(mode->text(), steps[i].caption);
        EXPECT_EQ(m_pScreen->m_bDownloadMode, i == 1);
        EXPECT_EQ(Button("BtnPrint")->isEnabled(), steps[i].print);
        EXPECT_EQ(Button("BtnSinglePrt")->isEnabled(), steps[i].single);
    }
}

TEST_F(ClassicImageDialog, OnlyDownloadModeStoresEachLoadAfterThePreviews)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", Filled(20, 10, Qt::red), "png"));
    ASSERT_TRUE(WritePicture(kStorage + "/b.png", Filled(10, 20, Qt::blue), "png"));
    ASSERT_NO_FATAL_FAILURE(Load("a.png"));
    // In immediate mode a load counts as an image but sends no download frame.
    ASSERT_EQ(m_pScreen->m_iImageCount, 1);
    EXPECT_EQ(CountOf(CMD_DOWNLOAD_IMAGE), 0) << "immediate mode keeps the picture in the panel";

    Button("BtnDownloadMode")->click();
    ASSERT_NO_FATAL_FAILURE(Load("b.png"));
    // Two loads in download mode give two download frames and an image count of 3. Both frames
    // went out after the previews were drawn.
    ASSERT_NO_FATAL_FAILURE(Load("a.png"));
    EXPECT_EQ(m_pScreen->m_iImageCount, 3);
    EXPECT_EQ(CountOf(CMD_DOWNLOAD_IMAGE), 2);
    EXPECT_EQ(g_Sent.PreviewShownAtDownload, QList<bool>({true, true}));
}

TEST_F(ClassicImageDialog, APdfLoadedWithEverySlotFilledReplacesTheCurrentOne)
{
    ASSERT_TRUE(WritePdf(kStorage + "/page.pdf", 1));
    ASSERT_TRUE(WriteEncryptedPdf(kStorage + "/locked.pdf", kStorage + "/page.pdf"));
    // Every slot is filled with an 8 x 8 picture, with slot 3 current, as if IMAGE_SLOT_COUNT
    // loads had already happened.
    for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot) {
        m_pScreen->m_bLoaded[slot] = true;
        m_pScreen->m_SlotImage[slot] = Filled(8, 8, Qt::green).convertToFormat(QImage::Format_RGB888);
    }
    m_pScreen->m_iImageCount = IMAGE_SLOT_COUNT;
    m_pScreen->m_iImagePos = 3;

    QString message;
    ASSERT_NO_FATAL_FAILURE(Load("locked.pdf", 1, &message));
    // The failure message names the file and its password lock, and no slot changes.
    EXPECT_EQ(message, "Cannot read the document locked.pdf: it is locked with a password");
    for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot)
        EXPECT_EQ(m_pScreen->m_SlotImage[slot].size(), QSize(8, 8)) << "a locked PDF stores nothing";

    // With every slot full, the next load overwrites the current slot 3. The count and position
    // stay as they were, and the other slots keep their 8 x 8 pictures.
    ASSERT_NO_FATAL_FAILURE(Load("page.pdf"));
    EXPECT_EQ(m_pScreen->m_iImageCount, IMAGE_SLOT_COUNT);
    EXPECT_EQ(m_pScreen->m_iImagePos, 3);
    EXPECT_NEAR(m_pScreen->m_SlotImage[3].width(), kA4At300.width(), 2);
    EXPECT_TRUE(ShowsPage(m_pScreen->m_SlotImage[3], 0, 300));
    for (int slot : {0, 2, 4, 7})
        EXPECT_EQ(m_pScreen->m_SlotImage[slot].size(), QSize(8, 8)) << slot;
}

TEST_F(ClassicImageDialog, TheStatusStripAsksThePrinterForNothing)
{
    QRadioButton* error = m_pScreen->findChild<QRadioButton*>("radioError");
    // Two refreshes, each seen on the indicator.
    m_pLink->EditMirror([](CTavoMirror& m) {
        m.m_StatusReply.PrinterState = 4;
        m.m_StatusReply.InkState = 1;
        m.m_StatusReply.PaperState = 1;
    });
    ASSERT_TRUE(WaitUntil([&] { return error->isChecked(); }));
    m_pLink->EditMirror([](CTavoMirror& m) { m.m_StatusReply.PrinterState = 1; });
    ASSERT_TRUE(WaitUntil([&] { return !error->isChecked(); }));
    // Both refreshes came from the link's mirror: not a single frame was sent.
    EXPECT_EQ(CountOf(CMD_DEV), 0);
    EXPECT_TRUE(g_Sent.Commands.isEmpty());
}

// ---- the file dialogs ----------------------------------------------------------------

TEST_F(ClassicPicture, TheBrowserListsPrinterFirstAndFollowsStickPresenceOnly)
{
    // Divisor 1 here; slot_UpdateUI is called directly, standing in for the browser's ticks.
    CPanelTime::SetDivisor(1);
    {
        fileexplorer browser;
        QComboBox* roots = browser.findChild<QComboBox*>("comboBox");
        EXPECT_EQ(roots->count(), 0) << "empty until the first tick";
        EXPECT_EQ(browser.findChild<QListView*>("listView")->model(), nullptr);
        for (const char* gone : {"label_Image", "chkPreview"})
            EXPECT_EQ(browser.findChild<QWidget*>(gone), nullptr) << gone;
        const std::pair<const char*, const char*> captions[] = {
            {"pushButton", "OPEN"}, {"pushButton_2", "CLOSE"}, {"pushButton_3", "Copy To"}, {"pushButton_4", "Delete"}};
        for (const auto& c : captions)
            EXPECT_EQ(browser.findChild<QPushButton*>(c.first)->text(), c.second);
        // The first update lists only "Printer", with the storage path as its data, and creates
        // the storage folder that SetUp removed.
        browser.slot_UpdateUI();
        ASSERT_EQ(roots->count(), 1);
        EXPECT_EQ(roots->itemText(0), "Printer");
        EXPECT_EQ(roots->itemData(0, Qt::UserRole).toString(), kStorage);
        EXPECT_TRUE(QFileInfo(tavo::path(kStorage)).isDir());
    }

    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    fileexplorer browser;
    QComboBox* roots = browser.findChild<QComboBox*>("comboBox");
    browser.slot_UpdateUI();
    ASSERT_EQ(roots->count(), 2);
    EXPECT_EQ(roots->itemText(1), "USB0:");
    EXPECT_EQ(roots->itemData(1, Qt::UserRole).toString(), "/run/media/sda1");
    // A stick that appears is selected straight away.
    EXPECT_EQ(roots->currentIndex(), 1);

    // A second stick beside the first changes nothing ...
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1"), StickLine("sdb1", "/run/media/sdb1")}));
    browser.slot_UpdateUI();
    EXPECT_EQ(roots->count(), 2);
    // ... until all are gone and sticks come back.
    ASSERT_TRUE(WriteMountTable({}));
    browser.slot_UpdateUI();
    EXPECT_EQ(roots->count(), 1);
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1"), StickLine("sdb1", "/run/media/sdb1")}));
    browser.slot_UpdateUI();
    // Sticks are numbered in mount-table order: sda1 is USB0:, sdb1 is USB1:.
    ASSERT_EQ(roots->count(), 3);
    EXPECT_EQ(roots->itemText(2), "USB1:");
}

TEST_F(ClassicPicture, AFolderTapClearsTheChoiceSoOpenGivesNothing)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", Filled(4, 4, Qt::red), "png"));
    ASSERT_TRUE(QDir().mkpath(tavo::path(kStorage + "/sub")));
    fileexplorer browser;
    browser.show();
    ASSERT_TRUE(WaitForRoots(&browser, 1));
    // Tapping a file sets both the file to open and the label showing its name.
    ASSERT_TRUE(TapEntry(&browser, "listView", "a.png"));
    EXPECT_EQ(browser.get_open_file(), kStorage + "/a.png");
    EXPECT_EQ(browser.findChild<QLabel*>("label_2")->text(), "a.png");
    // Tapping a folder in the tree clears both, so OPEN returns an empty name.
    ASSERT_TRUE(TapEntry(&browser, "treeView", "sub"));
    EXPECT_EQ(browser.findChild<QLabel*>("label_2")->text(), "");
    ClickButton(&browser, "pushButton");   // OPEN
    EXPECT_EQ(browser.get_open_file(), "");
}

TEST_F(ClassicPicture, CopyToPrinterCopiesIntoTheStorageAndCancelCopiesNothing)
{
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    ASSERT_TRUE(WritePicture("/run/media/sda1/a.png", Filled(4, 4, Qt::red), "png"));
    ASSERT_TRUE(WritePicture("/run/media/sda1/b.png", Filled(4, 4, Qt::red), "png"));
    fileexplorer browser;
    browser.show();
    // The browser lists two roots: the storage and the stick.
    ASSERT_TRUE(WaitForRoots(&browser, 2));

    struct Case {
        const char* file;
        const char* button;
        bool copied;
    } const cases[] = {{"a.png", "btCancel", false}, {"b.png", "btSelect", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(TapEntry(&browser, "listView", c.file));
        QString first;
        QStringList captions;
        // The handler has to be set up before pushButton_3 is clicked, since the folder chooser
        // opens inside that click.
        OnModal<DialogDirSel>([&](DialogDirSel* chooser) {
            QComboBox* roots = chooser->findChild<QComboBox*>("comboBox");
            first = roots->itemText(0);
            captions << chooser->findChild<QPushButton*>("btSelect")->text()
                     << chooser->findChild<QPushButton*>("btCancel")->text();
            EXPECT_EQ(roots->itemText(1), "USB:sda1");
            // The stick first, then "Printer": the last choice counts.
            QMetaObject::invokeMethod(roots, "activated", Q_ARG(int, 1));
            QMetaObject::invokeMethod(roots, "activated", Q_ARG(int, 0));
            chooser->findChild<QPushButton*>(c.button)->click();
        });
        ClickButton(&browser, "pushButton_3");
        EXPECT_EQ(first, "Printer");
        EXPECT_EQ(captions, QStringList({"Select", "Cancel"}));
        EXPECT_EQ(QFile::exists(tavo::path(kStorage + "/" + c.file)), c.copied);
    }
    // Copying keeps the stick's own file.
    EXPECT_TRUE(QFile::exists(tavo::path("/run/media/sda1/a.png")));
}

// ---- the label editor and the demo menu's Image Editor --------------------------------------

TEST_F(ClassicPicture, ContinuousMediaOpensTheEditorAtAHundredMillimetres)
{
    struct Case {
        int paperType;
        int labelLen;
        const char* length;
        int rows;   // at 300 dpi
    } const cases[] = {{0, 0, "100", 1181}, {0, 7300, "100", 1181}, {1, 7300, "200", 2362}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labelLen);
        g_AppConfig.m_iPaperType = c.paperType;
        g_AppConfig.m_iLabelLen = c.labelLen;
        Dialog_labeleditor editor;
        ASSERT_EQ(editor.Dpi(), 300);
        editor.SetImageProp(Filled(50, 50, Qt::red), 100);
        EXPECT_EQ(editor.findChild<QLineEdit*>("Edit_Height")->text(), c.length);
        EXPECT_EQ(editor.findChild<QLineEdit*>("Edit_Width")->text(), "100");
        EXPECT_EQ(editor.GetImage().height(), c.rows);
    }
}

class ClassicImageEditor : public ClassicPicture
{
protected:
    void SetUp() override
    {
        ClassicPicture::SetUp();
        // A 50 mm paper on continuous media: a 590 x 1181 canvas.
        m_pLink->EditMirror([](CTavoMirror& m) { m.m_MediaInfo.PaperWidth = 50; });
    }
    // The Image Editor on `name` of the storage; `chooser` on the page
    // chooser when one opens; OK or Cancel in the label editor.
    void Edit(const QString& name, bool ok, std::function<void(page_select_dialog*)> chooser = nullptr)
    {
        // The menu opens the browser, then the chooser for a PDF, then the label editor, each as a
        // modal. Their handlers are set up, in that order, inside the browser's handler, before
        // OPEN is clicked.
        dialog_demo_menu menu;
        menu.show();
        bool edited = false;
        OnModal<fileexplorer>([&](fileexplorer* browser) {
            // Waits for the storage root to be listed, then taps the file.
            EXPECT_TRUE(WaitForRoots(browser, 1) && TapEntry(browser, "listView", name)) << name.toStdString();
            if (chooser)
                OnModal<page_select_dialog>(chooser);
            OnModal<Dialog_labeleditor>([&](Dialog_labeleditor* editor) {
                edited = true;
                editor->findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
            });
            ClickButton(browser, "pushButton");
        });
        // Every modal runs inside this click.
        menu.findChild<QPushButton*>("btnImageEditor")->click();
        // edited shows the label editor really opened; without it, a picture that failed to load
        // would go unnoticed.
        EXPECT_TRUE(edited) << name.toStdString();
    }
    // File names in the edit folder, sorted by name.
    static QStringList Stored()
    {
        return QDir(tavo::path(kEdit)).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(ClassicImageEditor, ResultsAreNumberedAfterThePickedName)
{
    ASSERT_TRUE(WritePicture(kStorage + "/photo.png", Filled(30, 20, Qt::red), "png"));
    ASSERT_TRUE(WritePicture(kStorage + "/a.b.png", Filled(30, 20, Qt::blue), "png"));
    ASSERT_NO_FATAL_FAILURE(Edit("photo.png", false));
    // Cancel in the label editor stores no file at all.
    EXPECT_TRUE(Stored().isEmpty()) << "Cancel stores nothing";
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(Edit("photo.png", true));
    ASSERT_NO_FATAL_FAILURE(Edit("a.b.png", true));
    // Results are named from the picked name up to its first dot, plus ".png". A second result
    // with the same stem gets 1, then 2 ("photo1.png", "photo2.png"); "a.b.png" is stored as
    // "a.png".
    EXPECT_EQ(Stored(), QStringList({"a.png", "photo.png", "photo1.png", "photo2.png"}));
    EXPECT_FALSE(QImage(tavo::path(kEdit + "/photo2.png")).isNull());
}

TEST_F(ClassicImageEditor, APdfPageIsEditedAtThePageChosenAndStoredAsPng)
{
    ASSERT_TRUE(WritePdf(kStorage + "/doc.pdf", 3));
    // One "next" then OK edits the PDF's second page.
    ASSERT_NO_FATAL_FAILURE(Edit("doc.pdf", true, [](page_select_dialog* chooser) {
        chooser->findChild<QPushButton*>("pushButton")->click();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
    }));
    // A PDF page is stored as a PNG named after the document.
    EXPECT_EQ(Stored(), QStringList({"doc.png"}));
    const QImage stored(tavo::path(kEdit + "/doc.png"));
    EXPECT_FALSE(stored.isNull());
}

}  // namespace
