// The Ukt main screen's image tab against the fake print server, with files
// made under the test root: which loader a file name reaches, failed loads
// that keep the previous picture, the format log, the print's frames and
// header, Clear, and the copies from the buttons, the pad and the field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <memory>

#include "content_files.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "fileexplorer.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "multipage_tiff.h"
#include "numkeydialog.h"
#include "page_select_dialog.h"
#include "protocol_printer.h"
#include "settings_app.h"
#include "ukt_screen_fixture.h"
#include "vorellineedit.h"

namespace {

// The logical download folder. SetUp empties it, and every file here is written through tavo::path
// under the test root.
const QString kStorage = QStringLiteral("/home/root/download");

class UktImageTab : public UktScreen
{
protected:
    // Empties the download, /run and /tmp folders and removes the mount table before the screen
    // starts, so no file or stick from an earlier test is visible. The first media-info request
    // marks the end of startup, and its frames are then cleared.
    void SetUp() override
    {
        for (const char* dir : {"/home/root/download", "/run", "/tmp"})
            QDir(tavo::path(dir)).removeRecursively();
        QFile::remove(tavo::path("/etc/mtab"));
        ASSERT_NO_FATAL_FAILURE(UktScreen::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        m_Server->ClearFrames();
    }
    // Frames of the image tab (documents, pages, stored images).
    QList<CFakeFrame> Sent(int settleMs = 50)
    {
        return SentWhere(
            [](uint32_t c) {
                return c == CMD_START_DOC || c == CMD_PRINT_IMAGE || c == CMD_END_DOC || c == CMD_REMOVE_DOWN_IMAGE;
            },
            settleMs);
    }
    // The command word of each frame, in the same order, for comparing whole sequences.
    static QList<uint32_t> Commands(const QList<CFakeFrame>& frames)
    {
        QList<uint32_t> out;
        for (const CFakeFrame& f : frames)
            out << f.Command();
        return out;
    }
    vorelLineEdit* Copies() const { return Child<vorelLineEdit>("prtCopies"); }
    // Loads through the explorer that BtnLoadImage opens. The tests pass 2 for roots where a stick
    // is mounted beside the storage. chooser answers the page dialog of multi-page files, and
    // message receives the text shown to the operator on a failure.
    void LoadByTaps(const QString& name, int roots = 1, std::function<void(page_select_dialog*)> chooser = nullptr,
                    QString* message = nullptr)
    {
        EXPECT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), name, roots, chooser, message)) << name.toStdString();
    }
    // The pad on prtCopies: CLEAR and BACK first (it opens with the field's
    // text), then `digits`, then Enter.
    void PadEntry(const QString& digits)
    {
        QPoint at;
        // Registered before the field's clicked signal, so it answers the pad as soon as the pad
        // opens, and it records where the pad was placed.
        OnModal<numkeyDialog>([&](numkeyDialog* pad) {
            at = pad->pos();
            pad->findChild<QPushButton*>("clear")->click();
            pad->findChild<QPushButton*>("backButton")->click();
            for (QChar d : digits)
                pad->findChild<QPushButton*>(QStringLiteral("Button") + d)->click();
            pad->findChild<QPushButton*>("enterButton")->click();
        });
        // The signal is emitted directly instead of sending a mouse click to the field.
        emit Copies()->clicked();
        EXPECT_EQ(at, QPoint(150, 70));
    }
};

// An image of the given size and format, filled with one colour, for writing test pictures.
QImage Filled(int w, int h, QImage::Format format, QColor colour)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// Only the last part of the name, in any letter case, selects the loader. .pdf and .PDF go to the
// PDF loader, which logs its wait line. "a.tar.png" counts as png, and "noext" is loaded by its
// content. A PNG named .pdf is sent to the PDF loader, which yields a null image.
TEST_F(UktImageTab, TheLastPartOfTheNameChoosesTheLoader)
{
    ASSERT_TRUE(WritePdf(kStorage + "/two.pdf", 2));
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/two.pdf"), tavo::path(kStorage + "/TWO.PDF")));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/one.tif"), {{{30, 20}, Qt::red}}));
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/one.tif"), tavo::path(kStorage + "/ONE.TIFF")));
    ASSERT_TRUE(WritePicture(kStorage + "/a.tar.png", Filled(11, 7, QImage::Format_RGB32, Qt::blue), "png"));
    ASSERT_TRUE(WritePicture(kStorage + "/noext", Filled(13, 5, QImage::Format_RGB32, Qt::green), "png"));
    // A PNG named .pdf goes to the PDF loader and fails there.
    ASSERT_TRUE(QFile::copy(tavo::path(kStorage + "/a.tar.png"), tavo::path(kStorage + "/picture.pdf")));
    struct Case {
        const char* name;
        bool pdf;
        QSize size;   // empty: the load fails
    } const cases[] = {
        {"two.pdf", true, {1252, 1772}},  {"TWO.PDF", true, {1252, 1772}}, {"one.tif", false, {30, 20}},
        {"ONE.TIFF", false, {30, 20}},    {"a.tar.png", false, {11, 7}},    {"noext", false, {13, 5}},
        {"picture.pdf", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogLines log;
        // LoadImageFile is called directly, without the explorer, and returns a null image on
        // failure.
        const QImage image = m_pScreen->LoadImageFile(kStorage + "/" + c.name);
        // The PDF loader's wait line appears exactly once for PDF names and never for the others.
        EXPECT_EQ(log.Count("[APP][INFO]on_BtnLoadImage_clicked: Finished to Wait PDF Procesing"), c.pdf ? 1 : 0);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        // Sizes may differ by up to 2 dots from the expected 1252 by 1772.
        EXPECT_NEAR(image.width(), c.size.width(), 2);
        EXPECT_NEAR(image.height(), c.size.height(), 2);
    }
}

TEST_F(UktImageTab, ALoadShowsThePictureAndFailedLoadsKeepIt)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", Filled(40, 20, QImage::Format_RGB32, Qt::red), "png"));
    ASSERT_TRUE(WriteBytes(kStorage + "/broken.png", "not a picture"));
    ASSERT_TRUE(WriteBytes(kStorage + "/words.pdf", "not a PDF either"));
    ASSERT_TRUE(WritePdf(kStorage + "/plain.pdf", 1));
    // An encrypted copy of plain.pdf, which must be reported as locked rather than unreadable.
    ASSERT_TRUE(WriteEncryptedPdf(kStorage + "/locked.pdf", kStorage + "/plain.pdf"));

    ASSERT_NO_FATAL_FAILURE(LoadByTaps("a.png"));
    ASSERT_TRUE(m_pScreen->m_bImageLoaded);
    EXPECT_EQ(m_pScreen->m_strImagePath, kStorage + "/a.png");
    // The loaded image is kept as RGB888 even though the file was written from RGB32.
    EXPECT_EQ(m_pScreen->m_LoadedImage.format(), QImage::Format_RGB888);
    EXPECT_EQ(m_pScreen->m_LoadedImage.size(), QSize(40, 20));
    // The preview is scaled to the label's width and the picture's centre pixel stays red.
    const QPixmap preview = Child<QLabel>("label_Image")->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.width(), Child<QLabel>("label_Image")->width()) << "scaled to the label, aspect kept";
    EXPECT_EQ(preview.toImage().pixelColor(preview.width() / 2, preview.height() / 2), QColor(Qt::red));
    // cacheKey() identifies the pixmap, so an unchanged key after the failures shows the label was
    // never given a new picture.
    const qint64 shown = preview.cacheKey();

    for (const char* bad : {"broken.png", "words.pdf", "locked.pdf"}) {
        SCOPED_TRACE(bad);
        CLogLines log;
        QString message;
        ASSERT_NO_FATAL_FAILURE(LoadByTaps(QString::fromLatin1(bad), 1, nullptr, &message));
        // a locked document is named as such, anything else as unreadable
        const QString told = QByteArray(bad) == "locked.pdf"
                                 ? QStringLiteral("Cannot read the document locked.pdf: it is locked with a password")
                                 : QStringLiteral("Cannot read the picture ") + QLatin1String(bad);
        EXPECT_EQ(message, told) << "the operator is told";
        EXPECT_TRUE(m_pScreen->m_bImageLoaded);
        EXPECT_EQ(m_pScreen->m_strImagePath, kStorage + "/a.png");
        EXPECT_EQ(m_pScreen->m_LoadedImage.size(), QSize(40, 20));
        EXPECT_EQ(Child<QLabel>("label_Image")->pixmap(Qt::ReturnByValue).cacheKey(), shown);
        // No "image w:" line means a failed load never reaches the step that logs the loaded
        // format.
        EXPECT_EQ(log.CountContaining("image w:"), 0);
    }

    // Closing the explorer without a choice changes nothing either.
    OnModal<fileexplorer>([](fileexplorer* explorer) { ClickButton(explorer, "pushButton_2"); });
    // The explorer's handler closes it with pushButton_2, so no file is chosen.
    Button("BtnLoadImage")->click();
    EXPECT_EQ(m_pScreen->m_strImagePath, kStorage + "/a.png");
}

TEST_F(UktImageTab, APdfGivesItsFirstPageAtThePrintsWidthAndAThreePageTiffTheChosenPage)
{
    // One stick mounted under /run/media, so the explorer offers two roots.
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    ASSERT_TRUE(WritePdf("/run/media/sda1/two.pdf", 2));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath("/run/media/sda1/three.tif"),
                                   {{{30, 20}, Qt::red}, {{31, 21}, Qt::green}, {{32, 22}, Qt::blue}}));
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("two.pdf", 2));
    EXPECT_EQ(m_pScreen->m_strImagePath, "/run/media/sda1/two.pdf");
    // An A4 page is rendered at the print's width, 1252 dots for 595 points.
    EXPECT_NEAR(m_pScreen->m_LoadedImage.width(), 1252, 2);
    // Page 1's square (WritePdf), not page 2's.
    EXPECT_LT(qGray(m_pScreen->m_LoadedImage.pixel(100 * 1252 / 595, 100 * 1252 / 595)), 60);
    // 250 points is 250 × 1252 / 595 = 526 dots across. It reads light there, beside the dark area
    // at 100 points, which is 210 dots.
    EXPECT_GT(qGray(m_pScreen->m_LoadedImage.pixel(250 * 1252 / 595, 100 * 1252 / 595)), 200);

    bool asked = false;
    // One press of "+" moves from page 1 to page 2. Closing the chooser keeps that page, so the 31
    // by 21 green page is loaded.
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("three.tif", 2, [&](page_select_dialog* chooser) {
        asked = true;
        chooser->findChild<QPushButton*>("pushButton")->click();   // "+"
        chooser->close();   // the page shown is the choice
    }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(m_pScreen->m_LoadedImage.size(), QSize(31, 21));
    EXPECT_EQ(m_pScreen->m_LoadedImage.pixelColor(0, 0), QColor(Qt::green));
}

// The first line reports the source's format: f is QImage's format number, 4 for RGB32 and 5 for
// ARGB32, and size is 10 × 10 × 4 = 400 bytes. The second reports the RGB888 copy, f:13: 10 rows
// of 30 bytes, each padded to 32, give 320.
TEST_F(UktImageTab, TheLoadLogTellsRgb32FromOtherFormats)
{
    ASSERT_TRUE(WritePicture(kStorage + "/rgb.png", Filled(10, 10, QImage::Format_RGB32, Qt::red), "png"));
    ASSERT_TRUE(WritePicture(kStorage + "/argb.png", Filled(10, 10, QImage::Format_ARGB32, QColor(0, 0, 255, 128)), "png"));
    struct Case {
        const char* name;
        const char* line;
    } const cases[] = {{"rgb.png", "image w:10,h:10,c:4,f:4,size:400"}, {"argb.png", "image w:10,h:10,c:3,f:5,size:400"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogLines log;
        ASSERT_NO_FATAL_FAILURE(LoadByTaps(QString::fromLatin1(c.name)));
        // On failure, prints every logged line containing "image w:" for comparison.
        EXPECT_EQ(log.Count(c.line), 1) << log.Lines().filter("image w:").join("\n").toStdString();
        EXPECT_EQ(log.Count("image w:10,h:10,f:13,size:320"), 1) << "RGB888, rows padded to 32 bytes";
    }
}

// The wide picture's rows are 1803 bytes (601 pixels × 3), each padded to the next multiple of 4,
// 1804, so 3 rows make 5412 trailing bytes. That count is word 3. Two prints of one loaded image
// must give two identical documents.
TEST_F(UktImageTab, APrintSendsOneDocumentWithTheHeaderAndThePaddedRows)
{
    ASSERT_TRUE(WriteWidePicture(kStorage + "/wide.png"));
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("wide.png"));
    SetHeaderSettings();
    // From 1 copy to 2.
    Button("IncCopy")->click();   // 2 copies
    m_Server->ClearFrames();

    Button("BtnPrint")->click();
    Button("BtnPrint")->click();   // the same image again
    // Both documents must be complete before the frames are compared.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_END_DOC, 2));
    const QList<CFakeFrame> frames = Sent();
    ASSERT_EQ(Commands(frames), QList<uint32_t>({CMD_START_DOC, CMD_PRINT_IMAGE, CMD_END_DOC, CMD_START_DOC,
                                                 CMD_PRINT_IMAGE, CMD_END_DOC}));
    // Indexes 1 and 4 are the two CMD_PRINT_IMAGE frames of the sequence above.
    for (int i : {1, 4}) {
        const CFakeFrame& page = frames[i];
        const uint32_t expected[15] = {60, 601, 3, 1804 * 3, 2, 3, 0x24, 0, 2, 1, 5, 1, 0, 1, 0};
        for (int w = 0; w < 15; ++w)
            EXPECT_EQ(page.Word(w), expected[w]) << "word " << w;
        ASSERT_EQ(page.Trailing.size(), 1804 * 3);
        // Row 1, pixel 600: red 600 % 256, green 80, blue 7; the row's
        // padding byte follows it.
        const char* row1 = page.Trailing.constData() + 1804;
        // 600 % 256 = 88.
        EXPECT_EQ(uint8_t(row1[600 * 3]), 600 % 256);
        EXPECT_EQ(uint8_t(row1[600 * 3 + 1]), 80);
        EXPECT_EQ(uint8_t(row1[600 * 3 + 2]), 7);
        // Only the first 1803 bytes of each row are compared, because the padding byte has no
        // counterpart in the loaded image.
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(std::memcmp(page.Trailing.constData() + 1804 * y, m_pScreen->m_LoadedImage.constScanLine(y), 1803), 0)
                << "row " << y << " as loaded";
    }
}

// Clear empties the loaded state and the preview and sends CMD_REMOVE_DOWN_IMAGE with 255 in word
// 0. A print with nothing loaded then shows a box and sends no document.
TEST_F(UktImageTab, ClearSendsRemoveAllAndThenPrintOnlyShowsTheBox)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", Filled(8, 8, QImage::Format_RGB32, Qt::red), "png"));
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("a.png"));
    m_Server->ClearFrames();
    Button("BtnDeleteImg")->click();
    EXPECT_FALSE(m_pScreen->m_bImageLoaded);
    EXPECT_TRUE(Child<QLabel>("label_Image")->pixmap(Qt::ReturnByValue).isNull());
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_REMOVE_DOWN_IMAGE, 1));
    EXPECT_EQ(m_Server->FramesOf(CMD_REMOVE_DOWN_IMAGE)[0].Word(0), 255u);

    m_Server->ClearFrames();
    QString text;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    Button("BtnPrint")->click();
    // This text is taken from the box while it is open, before OK is clicked.
    EXPECT_EQ(text, "<font size = 15>No Image Loaded</font>");
    EXPECT_TRUE(Sent().isEmpty());

    // Clear with nothing loaded still sends it.
    Button("BtnDeleteImg")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_REMOVE_DOWN_IMAGE, 1));
}

// The Inc and Dec buttons, the keypad and direct typing must all end within 1 to 100. A value out
// of range is replaced by the nearest limit, and the operator is told whenever the text shown
// differs from the entry.
TEST_F(UktImageTab, CopiesStayWithinOneToAHundredFromEveryInput)
{
    EXPECT_EQ(m_pScreen->m_iCopies, 1);
    EXPECT_EQ(Copies()->text(), "1");
    Button("DecCopy")->click();
    EXPECT_EQ(m_pScreen->m_iCopies, 1) << "Dec at 1 stays";
    EXPECT_EQ(Copies()->text(), "1");
    // 120 presses are more than enough to go past 100, where further presses change nothing.
    for (int i = 0; i < 120; ++i)
        Button("IncCopy")->click();
    EXPECT_EQ(m_pScreen->m_iCopies, 100) << "Inc at 100 stays";
    EXPECT_EQ(Copies()->text(), "100");

    struct Case {
        const char* entry;
        int copies;
        const char* shown;
    } const pad[] = {{"0", 1, "1"}, {"250", 100, "100"}, {"37", 37, "37"}, {"65537", 100, "100"},
                     {"65536", 100, "100"}, {"100", 100, "100"}, {"1", 1, "1"}};
    // A number brought into range is told to the operator.
    const auto told = [](const Case& c) { return QString::fromLatin1(c.entry) != QString::fromLatin1(c.shown); };
    for (const Case& c : pad) {
        SCOPED_TRACE(c.entry);
        QString said;
        // The notice handler is armed only when a notice is expected, so said stays empty
        // otherwise.
        if (told(c))
            OnRangeNotice(&said);
        ASSERT_NO_FATAL_FAILURE(PadEntry(QString::fromLatin1(c.entry)));
        EXPECT_EQ(m_pScreen->m_iCopies, c.copies);
        EXPECT_EQ(Copies()->text(), c.shown);
        EXPECT_EQ(said, told(c) ? QStringLiteral("<font size = 15>\"%1\" is outside 1 to 100: %2 is used.</font>")
                                      .arg(QString::fromLatin1(c.entry), QString::fromLatin1(c.shown))
                                : QString());
    }

    // 65536 and 65537 would read as 0 and 1 if cut to 16 bits, yet both must give 100. "abc" and
    // "-3" give 1. The 20-digit entry, larger than any 64-bit integer, gives 100.
    const Case field[] = {{"0", 1, "1"},         {"65535", 100, "100"},  {"65537", 100, "100"}, {"abc", 1, "1"},
                          {"-3", 1, "1"},        {"42", 42, "42"},       {"99999999999999999999", 100, "100"}};
    for (const Case& c : field) {
        SCOPED_TRACE(c.entry);
        QString said;
        if (told(c))
            OnRangeNotice(&said);
        // Setting the text and emitting editingFinished acts like the operator typing and leaving
        // the field.
        Copies()->setText(QString::fromLatin1(c.entry));
        emit Copies()->editingFinished();
        EXPECT_EQ(m_pScreen->m_iCopies, c.copies);
        EXPECT_EQ(Copies()->text(), c.shown);
        // Only the notice's phrase is checked for typed entries; the pad cases above check the
        // whole text.
        EXPECT_EQ(said.contains(QStringLiteral("is outside 1 to 100")), told(c));
    }
}

}  // namespace
