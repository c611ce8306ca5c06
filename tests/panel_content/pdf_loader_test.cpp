// The PDF page loader on its worker thread (sizes of a rendered first page at
// 72 and 300 dpi, every failure text, the values before a load, a loader
// destroyed while it runs), the shared wait under its progress dialog, the
// empty loading dialog, the TIFF page reader with its chooser, and the
// picture loader that sends a file to the step for its type.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

#include "content_files.h"
#include "cpaneltime.h"
#include "cpdfloading.h"
#include "dialog_pdfloading.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "multipage_tiff.h"
#include "page_select_dialog.h"
#include "pdf_page_wait.h"
#include "picture_fixtures.h"
#include "picture_loader.h"
#include "tavo_path.h"
#include "tiff_page.h"

namespace {

// The three-page PDF that most tests write first; SetUp removes its folder, so each test writes it
// afresh.
const QString kThreePages = QStringLiteral("/home/root/download/three.pdf");
// The scratch picture's path as the loader reports it; the tests open it through tavo::path.
const QString kScratch = QStringLiteral(PDF_PREVIEW_FILE);

class PdfLoader : public ::testing::Test
{
protected:
    // Clearing both folders matters: one test turns the scratch path into a folder, and another
    // test's check that the scratch file exists after a load proves nothing unless the file was
    // absent before.
    void SetUp() override
    {
        // TearDown puts the divisor back to 1, so no later suite inherits it.
        CPanelTime::SetDivisor(100);
        QDir(tavo::path("/tmp")).removeRecursively();
        QDir(tavo::path("/home/root/download")).removeRecursively();
        UnexpectedModals().clear();
    }
    // A dialog that OnModal did not drive is closed and recorded in UnexpectedModals; a non-empty
    // list fails the test here and names those dialogs.
    void TearDown() override
    {
        CPanelTime::SetDivisor(1);
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }
    // Runs a load to its end, as the screens do: poll the finished flag.
    static void Load(CPDFLoading& loader, const QString& pdf, int dpi)
    {
        // CPDFLoading_init must return 1; the result comes only later, so the finished flag is
        // polled for up to 60 s.
        EXPECT_EQ(loader.CPDFLoading_init(pdf, dpi), 1);
        // A fatal assertion in a void helper only leaves the helper, so callers wrap Load in
        // ASSERT_NO_FATAL_FAILURE to stop the test on a timeout.
        ASSERT_TRUE(WaitUntil([&] { return loader.CPDFLoading_isFinished(); }, 60000));
    }
    // Page i of WritePdf has its square over (100 + 150 i, 100) points.
    static bool SquareOfPage(const QImage& image, int page, int dpi)
    {
        // A point is 1/72 inch, so it spans dpi/72 pixels; page 1 (i = 1) at 300 dpi is sampled at
        // 250 * 300 / 72 = 1041 and 100 * 300 / 72 = 416, truncated.
        const double scale = dpi / 72.0;
        // A grey level below 60 counts as the square being drawn there.
        return qGray(image.pixel(int((100 + 150 * page) * scale), int(100 * scale))) < 60;
    }
};

TEST_F(PdfLoader, TheFirstPageOfAnA4DocumentAt72And300Dpi)
{
    ASSERT_TRUE(WritePdf(kThreePages, 3));
    struct Case {
        int dpi;
        QSize size;
    } const cases[] = {{72, {595, 842}}, {300, {2480, 3508}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        // The scratch file is removed, so the second case cannot pass on the first case's picture.
        QFile::remove(tavo::path(kScratch));
        CPDFLoading loader;
        ASSERT_NO_FATAL_FAILURE(Load(loader, kThreePages, c.dpi));
        EXPECT_FALSE(loader.m_bError);
        EXPECT_EQ(loader.m_strErrorMsg, "");
        // The loader reports the path it was built with, not the one tavo::path resolves.
        EXPECT_EQ(loader.m_strImageFile, kScratch) << "a logical path";
        const QImage page(tavo::path(kScratch), "jpg");
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(page.width(), c.size.width(), 2);
        EXPECT_NEAR(page.height(), c.size.height(), 2);
        // The square of page 0 is present and those of pages 1 and 2 are absent, so only the first
        // page is drawn.
        EXPECT_TRUE(SquareOfPage(page, 0, c.dpi)) << "page 1";
        EXPECT_FALSE(SquareOfPage(page, 1, c.dpi)) << "not page 2";
        EXPECT_FALSE(SquareOfPage(page, 2, c.dpi)) << "not page 3";
    }
}

// A page wider than the print is rendered at the print's width, not at the
// print resolution to be cut off at the printer: an A4 page at 300 dpi would
// be 2480 pixels wide.
TEST_F(PdfLoader, APageWiderThanThePrintIsRenderedAtItsWidth)
{
    ASSERT_TRUE(WritePdf(kThreePages, 1));
    // RenderPdfFirstPage is called with all four render-line members null.
    const CPdfRenderLines none = {nullptr, nullptr, nullptr, nullptr};
    struct Case {
        int maxWidth;
        QSize size;
    } const cases[] = {{1252, {1252, 1772}}, {2504, {2480, 3508}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        QFile::remove(tavo::path(kScratch));
        ASSERT_TRUE(RenderPdfFirstPage(kThreePages, 300, "test", none, nullptr, c.maxWidth));
        const QImage page(tavo::path(kScratch), "jpg");
        ASSERT_FALSE(page.isNull());
        EXPECT_LE(page.width(), c.maxWidth);
        EXPECT_NEAR(page.width(), c.size.width(), 2);
        EXPECT_NEAR(page.height(), c.size.height(), 2);
        // The square is sought at the dpi the width implies: 300 * 1252 / 2480 rounds to 151, so
        // it is sampled at 100 * 151 / 72 = 209 pixels on each axis.
        EXPECT_TRUE(SquareOfPage(page, 0, qRound(300.0 * page.width() / 2480)));
    }
}

TEST_F(PdfLoader, EveryFailureEndsFinishedWithItsTextAndLogLine)
{
    ASSERT_TRUE(WritePdf(kThreePages, 3));
    // Neither these words nor empty bytes are a PDF, and missing.pdf is never written, so three
    // different inputs share one text and one log line.
    ASSERT_TRUE(WriteBytes("/home/root/download/text.pdf", "just some words, no PDF\n"));
    ASSERT_TRUE(WriteBytes("/home/root/download/empty.pdf", ""));
    // Encrypted and page-less documents each get their own text and log line, as the table shows.
    ASSERT_TRUE(WriteEncryptedPdf("/home/root/download/locked.pdf", kThreePages));
    ASSERT_TRUE(WritePdfWithoutPages("/home/root/download/nopages.pdf"));
    struct Case {
        const char* pdf;
        const char* text;
        const char* log;
    } const cases[] = {
        {"/home/root/download/text.pdf", "Error to loading PDF!", "[APP][ERROR]run: loading error"},
        {"/home/root/download/empty.pdf", "Error to loading PDF!", "[APP][ERROR]run: loading error"},
        {"/home/root/download/missing.pdf", "Error to loading PDF!", "[APP][ERROR]run: loading error"},
        {"/home/root/download/locked.pdf", "Error to encrypt PDF!", "[APP][ERROR]run: encrypted document"},
        {"/home/root/download/nopages.pdf", "Error to Create PDF Document!", "[APP][ERROR]run: NULL page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf);
        // A new capture is made for each case; the first three cases log the same line and each
        // expects a count of 1, so only lines since this capture are counted.
        CLogLines log;
        CPDFLoading loader;
        ASSERT_NO_FATAL_FAILURE(Load(loader, QString::fromLatin1(c.pdf), 72));
        EXPECT_TRUE(loader.m_bError);
        EXPECT_EQ(loader.m_strErrorMsg, c.text);
        // The image file stays empty on every failure, so a caller never gets a picture path from
        // a failed load.
        EXPECT_EQ(loader.m_strImageFile, "");
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1) << log.Lines().join("\n").toStdString();
    }
}

TEST_F(PdfLoader, AScratchFileThatCannotBeWrittenFailsWithAnEmptyImageFile)
{
    ASSERT_TRUE(WritePdf(kThreePages, 3));
    // An older picture elsewhere does not count: the scratch path is a folder.
    ASSERT_TRUE(QDir().mkpath(tavo::path(kScratch)));
    CLogLines log;
    CPDFLoading loader;
    ASSERT_NO_FATAL_FAILURE(Load(loader, kThreePages, 72));
    EXPECT_TRUE(loader.m_bError);
    EXPECT_EQ(loader.m_strErrorMsg, "Error to save!");
    // A failed save also leaves the image file empty, even though the page was rendered.
    EXPECT_EQ(loader.m_strImageFile, "");
    EXPECT_EQ(log.Count("[APP][ERROR]run: saving to file failed"), 1);
}

TEST_F(PdfLoader, BeforeTheFirstLoadTheMessageIsNoneAndNothingIsFinished)
{
    CPDFLoading loader;
    // Before any load the message is the word None, not empty, while the error flag is false.
    EXPECT_EQ(loader.m_strErrorMsg, "None");
    EXPECT_EQ(loader.m_strImageFile, "");
    EXPECT_EQ(loader.m_strPdfFile, "");
    // The flag is false before init, so a poll like Load's would never return for a loader that
    // was not started.
    EXPECT_FALSE(loader.CPDFLoading_isFinished());
    EXPECT_FALSE(loader.m_bError);
}

TEST_F(PdfLoader, ALoaderDestroyedWhileItRendersWaitsForItsThread)
{
    ASSERT_TRUE(WritePdf(kThreePages, 3));
    auto loader = std::make_unique<CPDFLoading>();
    // The return value is not checked; reset follows at once, while the worker may still be
    // rendering.
    loader->CPDFLoading_init(kThreePages, 300);
    loader.reset();   // a running QThread destroyed would abort the program
    // The scratch file exists after reset, so the destructor let the render run to its save
    // instead of stopping it.
    EXPECT_TRUE(QFile::exists(tavo::path(kScratch))) << "the render ran to its end";
}

TEST_F(PdfLoader, TheWaitGivesThePageOrLogsTheLoadersMessage)
{
    ASSERT_TRUE(WritePdf(kThreePages, 3));
    ASSERT_TRUE(WriteEncryptedPdf("/home/root/download/locked.pdf", kThreePages));
    QWidget screen;
    // WaitPdfFirstPage makes its progress dialog under this widget; the end of the test checks
    // that no such dialog remains.
    screen.show();
    {
        CLogLines log;
        // The wait returns only when the load has ended and gives the page as an image; the last
        // argument tags its log lines.
        const QImage page = WaitPdfFirstPage(&screen, kThreePages, 72, QEventLoop::AllEvents, "caller");
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(page.width(), 595, 2);
        EXPECT_TRUE(SquareOfPage(page, 0, 72));
        // A successful wait logs two info lines: one when the wait ends and one naming the scratch
        // picture it loads.
        EXPECT_EQ(log.Count("[APP][INFO]caller: Finished to Wait PDF Procesing"), 1);
        EXPECT_EQ(log.Count("[APP][INFO]caller: Load Bitmap /tmp/preview.jpg"), 1);
    }
    {
        CLogLines log;
        const QImage none = WaitPdfFirstPage(&screen, "/home/root/download/locked.pdf", 72, QEventLoop::AllEvents, "caller");
        // A failed load gives a null image, and the loader's message goes into one error line with
        // the spacing shown here.
        EXPECT_TRUE(none.isNull());
        EXPECT_EQ(log.Count("[APP][ERROR]caller:  ERROR PDF Loading ; Error to encrypt PDF! "), 1);
    }
    EXPECT_TRUE(screen.findChildren<QProgressDialog*>().isEmpty()) << "the dialog goes with the wait";
}

TEST(PdfLoadingDialog, IsAnEmptyDialogOfItsOwnSize)
{
    Dialog_pdfloading dialog;
    EXPECT_EQ(dialog.objectName(), "Dialog_pdfloading");
    // The dialog has a fixed size and no child widgets at all.
    EXPECT_EQ(dialog.size(), QSize(393, 97));
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_TRUE(dialog.findChildren<QWidget*>().isEmpty());
}

// ---- TIFF pages -------------------------------------------------------------------------

class TiffPage : public PdfLoader
{
};

TEST_F(TiffPage, OnePageOpensNoChooserAndThreePagesOpenItForTheChosenPage)
{
    QImage one(40, 30, QImage::Format_RGB32);
    one.fill(Qt::red);
    ASSERT_TRUE(WritePicture("/home/root/download/one.tif", one, "tiff"));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/three.tif"),
                                   {{{40, 30}, Qt::red}, {{50, 20}, Qt::green}, {{60, 10}, Qt::blue}}));

    QWidget screen;
    // No chooser for one page: an unexpected dialog would be closed and reported.
    const QImage single = ReadTiffPage("/home/root/download/one.tif", TIFF_CHOOSE_PAGE, &screen);
    ASSERT_FALSE(single.isNull());
    EXPECT_EQ(single.size(), QSize(40, 30));

    // TIFF_FIRST_PAGE reads page 1 without any chooser, here even without a parent widget.
    EXPECT_EQ(ReadTiffPage("/home/root/download/three.tif", TIFF_FIRST_PAGE).pixelColor(0, 0), QColor(Qt::red));

    struct Case {
        int forward;
        QColor colour;
        QSize size;
    } const cases[] = {{0, Qt::red, {40, 30}}, {1, Qt::green, {50, 20}}, {2, Qt::blue, {60, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forward);
        bool asked = false;
        // Drives the next chooser: it taps "+" forward times, then OK, so the case with forward 2
        // reads page 3.
        OnModal<page_select_dialog>([&](page_select_dialog* chooser) {
            asked = true;
            for (int i = 0; i < c.forward; ++i)
                chooser->findChild<QPushButton*>("pushButton")->click();   // "+"
            chooser->findChild<QPushButton*>("pushButton_3")->click();      // "OK"
        });
        const QImage page = ReadTiffPage("/home/root/download/three.tif", TIFF_CHOOSE_PAGE, &screen);
        EXPECT_TRUE(asked);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.size(), c.size);
        EXPECT_EQ(page.pixelColor(0, 0), c.colour);
    }
}

TEST_F(TiffPage, AMissingOrBrokenFileGivesANullImage)
{
    ASSERT_TRUE(WriteBytes("/home/root/download/broken.tif", "II*\0garbage"));
    EXPECT_TRUE(ReadTiffPage("/home/root/download/broken.tif", TIFF_CHOOSE_PAGE).isNull());
    EXPECT_TRUE(ReadTiffPage("/home/root/download/missing.tif", TIFF_FIRST_PAGE).isNull());
}

// A page whose samples the reader cannot take (64-bit floating point) is
// shown empty in the chooser and refused by name; the chooser and the final
// read never go back to a reader that failed (a second read through one
// crashed inside libtiff), and a readable page of the same file still reads.
TEST_F(TiffPage, APageThatCannotBeReadIsRefusedByNameAndNeverReadAgain)
{
    // The third member is set on the pages written with 64-bit floating-point samples: float.tif
    // has only such pages, and mixed.tif has one as page 1 followed by a readable page 2.
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/float.tif"),
                                   {{{4, 3}, Qt::red, true}, {{5, 2}, Qt::green, true}}));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/mixed.tif"),
                                   {{{4, 3}, Qt::red, true}, {{50, 20}, Qt::green}}));
    // A tap string decides the chosen page: "+-+-" returns to page 1, so page 1 is refused; "+-+"
    // ends on page 2, which float.tif refuses and mixed.tif reads.
    struct Case {
        const char* file;
        const char* taps;     // "+" and "-" in the chooser before OK
        QSize size;           // empty: refused
        const char* refusal;
    } const cases[] = {
        {"float.tif", "", {}, "Cannot read page 1 of the picture float.tif"},
        {"float.tif", "+-+-", {}, "Cannot read page 1 of the picture float.tif"},
        {"float.tif", "+-+", {}, "Cannot read page 2 of the picture float.tif"},
        {"mixed.tif", "", {}, "Cannot read page 1 of the picture mixed.tif"},
        {"mixed.tif", "+-+", {50, 20}, ""},
    };
    QWidget screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " after \"" + c.taps + "\"");
        QStringList previews;
        OnModal<page_select_dialog>([&](page_select_dialog* chooser) {
            // Records the page label and whether the preview holds a picture, once on opening and
            // once after each tap.
            auto shown = [&] {
                const bool empty = chooser->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).isNull();
                previews << chooser->findChild<QLabel*>("PageNumLabel")->text() + (empty ? " empty" : " shown");
            };
            shown();
            for (const char* tap = c.taps; *tap; ++tap) {
                chooser->findChild<QPushButton*>(*tap == '+' ? "pushButton" : "pushButton_2")->click();
                shown();
            }
            chooser->findChild<QPushButton*>("pushButton_3")->click();
        });
        QString refusal;
        const QImage page =
            ReadTiffPage(QStringLiteral("/home/root/download/") + c.file, TIFF_CHOOSE_PAGE, &screen, &refusal);
        ASSERT_FALSE(previews.isEmpty()) << "no chooser";
        // Page 1 has floating-point samples in both files, so the first preview is always empty.
        EXPECT_EQ(previews.first(), "1/2 empty");
        // In mixed.tif the first "+" reaches page 2, and its preview shows although page 1 failed
        // before it.
        if (QByteArray(c.file) == "mixed.tif" && previews.size() > 1) {
            EXPECT_EQ(previews[1], "2/2 shown");
        }
        // The refusal names the page and the file's base name; it stays empty when the chosen page
        // reads.
        EXPECT_EQ(refusal, QString::fromLatin1(c.refusal));
        if (c.size.isEmpty()) {
            EXPECT_TRUE(page.isNull());
            continue;
        }
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(page.size(), c.size);
        EXPECT_EQ(page.pixelColor(0, 0), QColor(Qt::green));
    }
}

// A TIFF page is sized before it is decoded, as any picture: a page whose
// decoding the panel's memory cannot take (12000 x 12000, 576 MB as Qt
// decodes it) is refused with its size, in the chooser's preview too, while
// the file's other page still reads; a page wider than the print is fitted.
TEST_F(TiffPage, APageIsFittedToThePrintOrRefusedFromItsSize)
{
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/big.tif"), {{{12000, 12000}, Qt::blue, false, true}}));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/mixed.tif"),
                                   {{{12000, 12000}, Qt::blue, false, true}, {{50, 20}, Qt::green}}));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/wide.tif"), {{{3000, 2000}, Qt::red, false, true}}));
    // wide.tif has a single 3000 by 2000 page, which is fitted to 1252 wide at 2000 * 1252 / 3000
    // = 834.7, given as 835; big.tif has one page and so no chooser, while mixed.tif opens one.
    struct Case {
        const char* file;
        const char* taps;     // "+" in the chooser before OK
        QSize size;           // empty: refused
        const char* firstPreview;   // null: no chooser (one page)
        QColor colour;
    } const cases[] = {
        {"big.tif", "", {}, nullptr, {}},
        {"wide.tif", "", {1252, 835}, nullptr, Qt::red},
        {"mixed.tif", "", {}, "1/2 empty", {}},
        {"mixed.tif", "+", {50, 20}, "1/2 empty", Qt::green},
    };
    QWidget screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " after \"" + c.taps + "\"");
        QStringList previews;
        if (c.firstPreview != nullptr) {
            OnModal<page_select_dialog>([&](page_select_dialog* chooser) {
                // The oversized page 1 is empty in the preview too: it is refused from its size
                // before the preview decodes it.
                const bool empty = chooser->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).isNull();
                previews << chooser->findChild<QLabel*>("PageNumLabel")->text() + (empty ? " empty" : " shown");
                for (const char* tap = c.taps; *tap; ++tap)
                    chooser->findChild<QPushButton*>("pushButton")->click();   // "+"
                chooser->findChild<QPushButton*>("pushButton_3")->click();      // "OK"
            });
        }
        PictureNotice notice;
        // An empty PdfPageReader is passed; PrintWidthDots(0) is the width wide.tif is fitted to,
        // and the notice receives any refusal text.
        const QImage page = LoadPictureByType(QStringLiteral("/home/root/download/") + c.file, PdfPageReader(),
                                              TIFF_CHOOSE_PAGE, &screen, PrintWidthDots(0), &notice);
        if (c.firstPreview != nullptr) {
            ASSERT_FALSE(previews.isEmpty()) << "no chooser";
            EXPECT_EQ(previews.first(), c.firstPreview);
        }
        if (c.size.isEmpty()) {
            EXPECT_TRUE(page.isNull());
            // The refusal starts with the file's base name and a line break, and names the page
            // size after it.
            EXPECT_TRUE(notice.Refusal.startsWith(QStringLiteral("Cannot read the picture %1\n").arg(c.file)))
                << qPrintable(notice.Refusal);
            EXPECT_TRUE(notice.Refusal.contains(QLatin1String("12000 x 12000"))) << qPrintable(notice.Refusal);
            continue;
        }
        ASSERT_FALSE(page.isNull()) << qPrintable(notice.Refusal);
        EXPECT_EQ(page.size(), c.size);
        // The fitted page has been scaled, so its colour is checked at the centre rather than at a
        // corner.
        EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() / 2), c.colour);
        EXPECT_EQ(notice.Refusal, "");
    }
}

// ---- the picture loader -------------------------------------------------------------------

// A picture wider than the print comes fitted to it; one the printer would not
// take is refused from its size, before it is decoded, with the reason.
TEST_F(TiffPage, APictureIsFittedToThePrintOrRefusedWithItsReason)
{
    QImage wide(3000, 2000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(WritePicture("/home/root/download/wide.png", wide, "png"));
    // Only the start of a PNG declaring 50000 by 50000 is written, so the refusal can come only
    // from the header, with no pixel data to decode.
    ASSERT_TRUE(WriteBytes("/home/root/download/huge.png", GreyPngStart(50000, 50000, 4096)));

    PictureNotice notice;
    const QImage fitted = LoadPictureByType("/home/root/download/wide.png", PdfPageReader(), TIFF_FIRST_PAGE, nullptr,
                                            PrintWidthDots(0), &notice);
    // 3000 by 2000 fitted to 1252 wide gives 1252 by 835.
    EXPECT_EQ(fitted.size(), QSize(1252, 835)) << qPrintable(notice.Refusal);
    // PrintWidthDots(1) gives 2504, twice the 1252 of PrintWidthDots(0).
    EXPECT_EQ(PrintWidthDots(1), 2504);

    const QImage huge = LoadPictureByType("/home/root/download/huge.png", PdfPageReader(), TIFF_FIRST_PAGE, nullptr,
                                          PrintWidthDots(0), &notice);
    EXPECT_TRUE(huge.isNull());
    EXPECT_TRUE(notice.Refusal.startsWith(QLatin1String("Cannot read the picture huge.png\n")))
        << qPrintable(notice.Refusal);
    EXPECT_TRUE(notice.Refusal.contains(QLatin1String("too large to read"))) << qPrintable(notice.Refusal);
}

TEST_F(TiffPage, TheTypeChoosesTheStepAndAPdfWithoutAStepIsReadAsAnyFile)
{
    QImage green(20, 10, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/home/root/download/three.TIF"),
                                   {{{40, 30}, Qt::red}, {{50, 20}, Qt::green}, {{60, 10}, Qt::blue}}));
    ASSERT_TRUE(WritePicture("/home/root/download/pic.png", green, "png"));
    // A picture that only calls itself a PDF: what reads it shows which step ran.
    ASSERT_TRUE(WritePicture("/home/root/download/page.Pdf", green, "png"));
    // Text bytes under a PNG name, so reading by content fails.
    ASSERT_TRUE(WriteBytes("/home/root/download/torn.png", "not a picture"));

    QStringList asked;
    QImage stepPage(7, 5, QImage::Format_RGB32);
    stepPage.fill(Qt::blue);
    // The step records each path it is asked for and returns a blue 7 by 5 page, so its output
    // cannot be mistaken for the file's own content.
    const PdfPageReader step = [&](const QString& path) {
        asked << path;
        return stepPage;
    };
    // The step runs only for a PDF name and only when one is given: page.Pdf with the step gives
    // the blue 7 by 5 page and without it the file's green PNG; .Pdf and .TIF show that case does
    // not matter; torn, missing and empty paths give a null image and never ask the step.
    struct Case {
        const char* path;
        bool withStep;
        QSize size;   // empty: a null image
        QColor colour;
        bool stepRan;
    } const cases[] = {
        {"/home/root/download/page.Pdf", true, {7, 5}, Qt::blue, true},
        {"/home/root/download/page.Pdf", false, {20, 10}, Qt::green, false},
        {"/home/root/download/three.TIF", true, {40, 30}, Qt::red, false},
        {"/home/root/download/pic.png", true, {20, 10}, Qt::green, false},
        {"/home/root/download/torn.png", true, {}, {}, false},
        {"/home/root/download/missing.pdf", false, {}, {}, false},
        {"", true, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.withStep ? " with the PDF step" : " without"));
        asked.clear();
        // TIFF_FIRST_PAGE: a chooser would be an unexpected dialog, closed and reported.
        const QImage image = LoadPictureByType(c.path, c.withStep ? step : PdfPageReader(), TIFF_FIRST_PAGE, nullptr);
        // When it runs, the step is asked once, with the path exactly as passed.
        EXPECT_EQ(asked, c.stepRan ? QStringList{c.path} : QStringList{});
        if (c.size.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixelColor(0, 0), c.colour);
    }

    // The other kinds the file explorer lists read as pictures by their content.
    ASSERT_TRUE(WritePicture("/home/root/download/camera.jpeg", green, "jpeg"));
    // A GIF of one green pixel.
    ASSERT_TRUE(WriteBytes("/home/root/download/anim.gif", OneGreenPixelGif()));
    // An SVG of 20 by 10 filled pure green, so it is drawn at that size.
    ASSERT_TRUE(WriteBytes("/home/root/download/logo.svg",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                           "<rect width=\"20\" height=\"10\" fill=\"#00ff00\"/></svg>"));
    const struct {
        const char* file;
        QSize size;
    } kinds[] = {{"camera.jpeg", {20, 10}}, {"anim.gif", {1, 1}}, {"logo.svg", {20, 10}}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.file);
        const QImage image =
            LoadPictureByType(QStringLiteral("/home/root/download/") + kind.file, step, TIFF_FIRST_PAGE, nullptr);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), kind.size);
        const QColor middle = image.pixelColor(kind.size.width() / 2, kind.size.height() / 2);
        // Green is checked with margins because JPEG compression shifts colours slightly.
        EXPECT_TRUE(middle.green() > 230 && middle.red() < 30 && middle.blue() < 30) << middle.name().toStdString();
    }
}

}  // namespace
