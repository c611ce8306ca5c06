// Tab 1 of appUkt's classic main screen against the fake print server, with
// files made under the test root: loads through the file explorer (PDF pages
// chosen in the page chooser, failed loads that keep the previous picture),
// the print's frames and header, Delete, the copies from the buttons, the pad
// and the field, and the label editor's results.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>
#include <functional>
#include <memory>

#include "content_files.h"
#include "ctavoprinter.h"
#include "dialog_labeleditor.h"
#include "fake_server_screen.h"
#include "fileexplorer.h"
#include "log_lines.h"
#include "multipage_tiff.h"
#include "numkeydialog.h"
#include "page_select_dialog.h"
#include "protocol_printer.h"
#include "settings_app.h"
#include "vorellineedit.h"
#include "widget.h"

namespace {

// The storage folder the explorer lists, and the folder under it where the label editor stores its
// results. Checks on disk map both through tavo::path.
const QString kStorage = QStringLiteral("/home/root/download");
const QString kEdit = QStringLiteral("/home/root/download/edit");

QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ClassicImageTab : public CFakeServerScreen<Widget, 20>
{
protected:
    void SetUp() override
    {
        // Leftover downloads, /run mounts and the mount table are removed before the screen
        // starts, so each test's explorer sees only that test's own files and sticks.
        for (const char* dir : {"/home/root/download", "/run"})
            QDir(tavo::path(dir)).removeRecursively();
        QFile::remove(tavo::path("/etc/mtab"));
        g_AppConfig = settings_app();
        CFakeServerScreen::SetUp();
    }
    void TearDown() override
    {
        CFakeServerScreen::TearDown();
        g_AppConfig = settings_app();
    }
    template <typename T>
    T* Child(const char* name) const
    {
        // Looks a child up by object name. A missing child fails the test with its name, but null
        // is still returned.
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    vorelLineEdit* Copies() const { return Child<vorelLineEdit>("prtCopies"); }
    // The tab's frames since the last ClearFrames, once the next status poll
    // has gone out after them.
    QList<CFakeFrame> Sent()
    {
        // Keeps only the tab's four print and delete commands. The poll wait makes sure every
        // frame sent before it is included.
        m_Server->WaitForNext(CMD_GETSTATUS1);
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->Frames()) {
            const uint32_t c = f.Command();
            if (c == CMD_START_DOC || c == CMD_PRINT_IMAGE || c == CMD_END_DOC || c == CMD_REMOVE_DOWN_IMAGE)
                out << f;
        }
        return out;
    }
    // roots is passed through to LoadThroughExplorer. The USB-stick test passes 2 because it has
    // one stick in the mount table.
    void LoadByTaps(const QString& name, int roots = 1, std::function<void(page_select_dialog*)> chooser = nullptr,
                    QString* message = nullptr)
    {
        EXPECT_TRUE(LoadThroughExplorer(Button("BtnLoadImage"), name, roots, chooser, message)) << name.toStdString();
    }
    // The pad on prtCopies: CLEAR first, then `digits`, then Enter.
    void PadEntry(const QString& digits)
    {
        QPoint at;
        // Emitting clicked() opens the pad. The handler records where the pad sits, then sets the
        // whole entry and presses Enter.
        OnModal<numkeyDialog>([&](numkeyDialog* pad) {
            at = pad->pos();
            pad->KeyboardSetText(digits);
            pad->findChild<QPushButton*>("enterButton")->click();
        });
        emit Copies()->clicked();
        EXPECT_EQ(at, QPoint(150, 70));
    }
    // The first message box is closed as it opens and its text returned. The text is empty if no
    // box appeared.
    QString BoxAfter(const std::function<void()>& act)
    {
        QString text;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            box->close();
        });
        act();
        return text;
    }
};

TEST_F(ClassicImageTab, LoadsReachTheirReaderAndFailuresKeepThePreviousPicture)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", Filled(40, 20, Qt::red), "png"));
    ASSERT_TRUE(WritePdf(kStorage + "/a.b.pdf", 1));
    ASSERT_TRUE(WriteEncryptedPdf(kStorage + "/locked.pdf", kStorage + "/a.b.pdf"));
    ASSERT_TRUE(WriteBytes(kStorage + "/words.pdf", "not a PDF"));
    ASSERT_TRUE(WriteBytes(kStorage + "/broken.png", "not a picture"));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/one.tif"), {{{30, 20}, Qt::green}}));

    struct Case {
        const char* name;
        QSize size;
    } const loads[] = {{"a.b.pdf", {1252, 1772}}, {"one.tif", {30, 20}}, {"a.png", {40, 20}}};
    for (const Case& c : loads) {
        SCOPED_TRACE(c.name);
        CLogLines log;
        ASSERT_NO_FATAL_FAILURE(LoadByTaps(QString::fromLatin1(c.name)));
        ASSERT_TRUE(m_pScreen->m_bImageLoaded);
        EXPECT_EQ(m_pScreen->m_strImagePath, kStorage + "/" + c.name);
        EXPECT_EQ(m_pScreen->m_LoadedImage.format(), QImage::Format_RGB888);
        // Two pixels of tolerance for the rounding in PDF rendering.
        EXPECT_NEAR(m_pScreen->m_LoadedImage.width(), c.size.width(), 2);
        EXPECT_NEAR(m_pScreen->m_LoadedImage.height(), c.size.height(), 2);
        // Each successful load logs two "image w:" lines. Failed loads below log none.
        EXPECT_EQ(log.CountContaining("image w:"), 2);
    }
    QLabel* preview = Child<QLabel>("label_Image");
    const QPixmap shown = preview->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(40, 20).scaled(preview->size(), Qt::KeepAspectRatio)) << "scaled to the label";
    EXPECT_EQ(shown.toImage().pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));

    for (const char* bad : {"locked.pdf", "words.pdf", "broken.png"}) {
        SCOPED_TRACE(bad);
        CLogLines log;
        QString message;
        ASSERT_NO_FATAL_FAILURE(LoadByTaps(QString::fromLatin1(bad), 1, nullptr, &message));
        // a locked document is named as such, anything else as unreadable
        const QString told = QByteArray(bad) == "locked.pdf"
                                 ? QStringLiteral("Cannot read the document locked.pdf: it is locked with a password")
                                 : QStringLiteral("Cannot read the picture ") + QLatin1String(bad);
        EXPECT_EQ(message, told) << "the operator is told";
        EXPECT_EQ(m_pScreen->m_strImagePath, kStorage + "/a.png");
        EXPECT_EQ(m_pScreen->m_LoadedImage.size(), QSize(40, 20));
        // The same cacheKey means the preview still holds the very pixmap shown before the failed
        // load.
        EXPECT_EQ(preview->pixmap(Qt::ReturnByValue).cacheKey(), shown.cacheKey());
        EXPECT_EQ(log.CountContaining("image w:"), 0);
    }
}

TEST_F(ClassicImageTab, AThreePagePdfOpensTheChooserAndLoadsThePageChosen)
{
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    ASSERT_TRUE(WritePdf("/run/media/sda1/three.pdf", 3));
    QStringList numbers;
    bool letGo = false;
    int index = -1;
    // The chooser opens at 1/3, and pushButton moves it to 2/3. pushButton_3 then ends the choice,
    // with the zero-based index 1 and the document source released.
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("three.pdf", 2, [&](page_select_dialog* chooser) {
        QLabel* number = chooser->findChild<QLabel*>("PageNumLabel");
        numbers << number->text();
        chooser->findChild<QPushButton*>("pushButton")->click();
        numbers << number->text();
        chooser->findChild<QPushButton*>("pushButton_3")->click();
        letGo = !chooser->HasSource();
        index = chooser->GetPageIdx();
    }));
    EXPECT_EQ(numbers, QStringList({"1/3", "2/3"}));
    EXPECT_TRUE(letGo);
    EXPECT_EQ(index, 1);
    const QImage& page = m_pScreen->m_LoadedImage;
    // An A4 page is rendered at the print's width, 1252 dots for 595 points.
    ASSERT_NEAR(page.width(), 1252, 2);
    // Page 2's square (WritePdf), not page 1's.
    EXPECT_LT(qGray(page.pixel(250 * 1252 / 595, 100 * 1252 / 595)), 60);
    EXPECT_GT(qGray(page.pixel(100 * 1252 / 595, 100 * 1252 / 595)), 200);
}

TEST_F(ClassicImageTab, PrintSendsOneDocumentWithTheHeaderAndTheRows)
{
    ASSERT_TRUE(WriteWidePicture(kStorage + "/wide.png"));
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("wide.png"));
    SetHeaderSettings();
    Button("IncCopy")->click();
    Button("IncCopy")->click();   // 3 copies
    m_Server->ClearFrames();

    CLogLines log;
    Button("BtnPrint")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_END_DOC, 1));
    const QList<CFakeFrame> frames = Sent();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].Command(), uint32_t(CMD_START_DOC));
    EXPECT_EQ(frames[1].Command(), uint32_t(CMD_PRINT_IMAGE));
    EXPECT_EQ(frames[2].Command(), uint32_t(CMD_END_DOC));
    // HeaderSize, Width, Height, Size, CopyCount, BytePerPixel, quality,
    // CutPos, cut option, CutPages, media type (byte 6), media sensor
    // (byte 5), PageGap, layout (byte 7).
    const uint32_t expected[14] = {60, 601, 3, 1804 * 3, 3, 3, 0x24, 0, 2, 1, 5, 1, 0, 1};
    for (int w = 0; w < 14; ++w)
        EXPECT_EQ(frames[1].Word(w), expected[w]) << "word " << w;
    ASSERT_EQ(frames[1].Trailing.size(), 1804 * 3);
    // Only the 1803 bytes of pixels in each row are compared. The padding byte is left out.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(frames[1].Trailing.constData() + 1804 * y, m_pScreen->m_LoadedImage.constScanLine(y), 1803), 0)
            << "row " << y;
    EXPECT_EQ(log.Count("[APP][INFO]on_BtnPrint_clicked: Image Byte Size = 5412, RGB Type 13 13"), 1);
}

TEST_F(ClassicImageTab, AfterDeletePrintOnlyShowsTheBox)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", Filled(8, 8, Qt::red), "png"));
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("a.png"));
    m_Server->ClearFrames();
    Button("BtnDeleteImg")->click();
    EXPECT_FALSE(m_pScreen->m_bImageLoaded);
    EXPECT_TRUE(Child<QLabel>("label_Image")->pixmap(Qt::ReturnByValue).isNull());
    // Deleting sends one remove command whose first word is 255.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_REMOVE_DOWN_IMAGE, 1));
    EXPECT_EQ(m_Server->FramesOf(CMD_REMOVE_DOWN_IMAGE)[0].Word(0), 255u);

    m_Server->ClearFrames();
    EXPECT_EQ(BoxAfter([&] { Button("BtnPrint")->click(); }), "Image is empty. Load Image.");
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(ClassicImageTab, CopiesStayWithinOneToAHundredFromEveryInput)
{
    EXPECT_EQ(m_pScreen->m_iCopies, 1);
    EXPECT_EQ(Copies()->text(), "1");
    Button("DecCopy")->click();
    EXPECT_EQ(m_pScreen->m_iCopies, 1) << "Dec at 1 stays";
    // 120 clicks, more than the 99 needed to reach 100, to show that the cap holds.
    for (int i = 0; i < 120; ++i)
        Button("IncCopy")->click();
    EXPECT_EQ(m_pScreen->m_iCopies, 100) << "Inc at 100 stays";
    EXPECT_EQ(Copies()->text(), "100");

    struct Case {
        const char* entry;
        int copies;
        const char* shown;
    } const pad[] = {{"0", 1, "1"}, {"250", 100, "100"}, {"", 1, "1"}, {"37", 37, "37"}};
    for (const Case& c : pad) {
        SCOPED_TRACE(c.entry);
        ASSERT_NO_FATAL_FAILURE(PadEntry(QString::fromLatin1(c.entry)));
        EXPECT_EQ(m_pScreen->m_iCopies, c.copies);
        EXPECT_EQ(Copies()->text(), c.shown);
    }
    // Typed into the field: the pad's rule, not the low 16 bits.
    const Case field[] = {{"0", 1, "1"}, {"65535", 100, "100"}, {"65537", 100, "100"}, {"-3", 1, "1"}, {"42", 42, "42"}};
    for (const Case& c : field) {
        SCOPED_TRACE(c.entry);
        Copies()->setText(QString::fromLatin1(c.entry));
        emit Copies()->editingFinished();
        EXPECT_EQ(m_pScreen->m_iCopies, c.copies);
        EXPECT_EQ(Copies()->text(), c.shown);
    }
}

TEST_F(ClassicImageTab, TheLabelEditorsResultsAreNumberedAfterTheLoadedFile)
{
    // Before any load, the editor refuses with the same box as Print.
    EXPECT_EQ(BoxAfter([&] { m_pScreen->on_BtnEditImg_clicked(); }), "Image is empty. Load Image.");
    // A paper width of 50 mm sets the width of the edited canvas checked at the end.
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_MediaInfo.PaperWidth = 50; });
    ASSERT_TRUE(WritePicture(kStorage + "/photo.png", Filled(30, 20, Qt::red), "png"));
    ASSERT_NO_FATAL_FAILURE(LoadByTaps("photo.png"));
    auto edit = [&](bool ok) {
        bool edited = false;
        OnModal<Dialog_labeleditor>([&](Dialog_labeleditor* editor) {
            edited = true;
            editor->findChild<QPushButton*>(ok ? "btnOK" : "btnCancel")->click();
        });
        m_pScreen->on_BtnEditImg_clicked();
        EXPECT_TRUE(edited);
    };
    edit(false);
    EXPECT_FALSE(QDir(tavo::path(kEdit)).exists() && !QDir(tavo::path(kEdit)).isEmpty()) << "Cancel stores nothing";
    EXPECT_EQ(m_pScreen->m_LoadedImage.size(), QSize(30, 20));
    // Each OK stores another file named after photo.png, with a rising number: photo, photo1,
    // photo2.
    for (int i = 0; i < 3; ++i)
        edit(true);
    EXPECT_EQ(QDir(tavo::path(kEdit)).entryList(QDir::Files, QDir::Name),
              QStringList({"photo.png", "photo1.png", "photo2.png"}));
    // The edited canvas: 50 mm wide, 100 mm long at 300 dpi.
    EXPECT_EQ(m_pScreen->m_LoadedImage.size(), QSize(590, 1181));
}

}  // namespace
