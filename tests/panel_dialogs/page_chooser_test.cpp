// The page chooser on a three-page TIFF file made by the test, and its page
// source seam.
#include <gtest/gtest.h>

#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "modal_driver.h"
#include "multipage_tiff.h"
#include "page_select_dialog.h"

namespace {

// Three pages of different colours and shapes.
const QVector<CTiffPage> kPages = {
    {QSize(40, 60), QColor(200, 30, 30)},
    {QSize(80, 40), QColor(30, 160, 30)},
    {QSize(50, 50), QColor(30, 30, 200)},
};

// Fixture: each test gets a fresh temporary directory holding a three-page TIFF written from
// kPages, plus a reader on it that the fixture owns; dialogs only get the raw pointer, so the
// reader outlives every dialog made in a test body.
class PageChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_File = m_Dir.filePath("pages.tif");
        ASSERT_TRUE(WriteMultiPageTiff(m_File, kPages));
        m_pReader.reset(new QImageReader(m_File));
        // Without Qt's TIFF image plugin the reader finds no pages, so the count check stops the
        // test here with a hint instead of failing later on empty previews.
        ASSERT_EQ(m_pReader->imageCount(), 3) << "no TIFF support (qt5-image-formats-plugins)";
    }

    static QString PageText(page_select_dialog& d)
    {
        // The page label reads "current/count" with a one-based current page, e.g. "1/3" for index
        // 0.
        return d.findChild<QLabel*>("PageNumLabel")->text();
    }
    static QPushButton* Button(page_select_dialog& d, const char* name)
    {
        return d.findChild<QPushButton*>(name);
    }
    // The colour in the middle of the preview.
    static QColor PreviewColour(page_select_dialog& d)
    {
        // A null pixmap, when nothing has been shown yet, gives an invalid QColor, which matches
        // none of the page colours.
        const QPixmap shown = d.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue);
        if (shown.isNull())
            return QColor();
        const QImage image = shown.toImage();
        // Each page is one solid colour, so a single pixel from the middle is enough to tell which
        // page is shown.
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    QTemporaryDir m_Dir;
    QString m_File;
    std::unique_ptr<QImageReader> m_pReader;
};

TEST_F(PageChooser, OpensCentredOnTheFirstPageWithTheLoadingPictureHidden)
{
    page_select_dialog d;
    EXPECT_EQ(d.geometry().center(), QPoint(512, 300));
    EXPECT_EQ(d.size(), QSize(600, 550));
    // Kind 0 means no source yet; setImageReader makes it 2, and a PDF source gives 1, as the
    // slow-source test checks.
    EXPECT_EQ(d.SourceKind(), 0);
    // The dialog is not deleted on close, so a stack dialog can still be asked for GetPageIdx
    // after exec returns.
    EXPECT_FALSE(d.testAttribute(Qt::WA_DeleteOnClose));
    d.setImageReader(m_pReader.get());
    EXPECT_EQ(d.SourceKind(), 2);
    EXPECT_EQ(PageText(d), "1/3");
    // The first page is 40 x 60, so its height limits the scale: 398 / 60 ≈ 6.63, and 40 × 6.63 ≈
    // 265, giving the 265 x 398 checked next.
    EXPECT_EQ(PreviewColour(d), kPages[0].Colour);
    // Scaled into the 500 x 400 preview, inside its frame (498 x 398),
    // keeping the page's shape.
    EXPECT_EQ(d.findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue).size(), QSize(265, 398));
    EXPECT_TRUE(d.findChild<QLabel*>("label_2")->isHidden());
    // All three buttons stay enabled even on the first page; stepping past an end is clamped, not
    // blocked, as the next test shows.
    for (const char* name : {"pushButton", "pushButton_2", "pushButton_3"})
        EXPECT_TRUE(Button(d, name)->isEnabled()) << name;
}

TEST_F(PageChooser, StepsStopAtTheEndsAndOkReturnsThePageShown)
{
    page_select_dialog d;
    d.setImageReader(m_pReader.get());
    // exec blocks, so the clicks must be registered before it; OnModal runs them on the dialog
    // once it is shown modally.
    OnModal<page_select_dialog>([&](page_select_dialog* shown) {
        // pushButton_2 steps back; on page one it leaves the dialog at 1/3.
        Button(*shown, "pushButton_2")->click();
        EXPECT_EQ(PageText(*shown), "1/3");
        EXPECT_EQ(PreviewColour(*shown), kPages[0].Colour);
        // Three forward steps from page one would pass the last page; the count stops at 3/3.
        for (int i = 0; i < 3; ++i)
            Button(*shown, "pushButton")->click();
        EXPECT_EQ(PageText(*shown), "3/3");
        EXPECT_EQ(PreviewColour(*shown), kPages[2].Colour);
        // pushButton_3 accepts the dialog and ends exec.
        Button(*shown, "pushButton_3")->click();
    });
    d.exec();
    // Indexes are zero-based: the third page is 2.
    EXPECT_EQ(d.GetPageIdx(), 2);
    EXPECT_TRUE(UnexpectedModals().isEmpty());
    // The reader is still the caller's and reads the chosen page.
    ASSERT_TRUE(m_pReader->jumpToImage(d.GetPageIdx()));
    EXPECT_EQ(m_pReader->read().size(), kPages[2].Size);
}

TEST_F(PageChooser, OkAtOnceReturnsTheFirstPage)
{
    page_select_dialog d;
    d.setImageReader(m_pReader.get());
    OnModal<page_select_dialog>([&](page_select_dialog* shown) { Button(*shown, "pushButton_3")->click(); });
    d.exec();
    EXPECT_EQ(d.GetPageIdx(), 0);
}

TEST_F(PageChooser, SetPageNumClampsTheIndex)
{
    struct Case {
        int index;
        const char* text;
        int chosen;
    };
    // setPageNum clamps: 7 and 3, one past the last index, both give 2; -2 gives 0; 1 stays 1.
    const Case cases[] = {{7, "3/3", 2}, {-2, "1/3", 0}, {1, "2/3", 1}, {3, "3/3", 2}};
    page_select_dialog d;
    d.setImageReader(m_pReader.get());
    for (const Case& c : cases) {
        d.setPageNum(3, c.index);
        EXPECT_EQ(PageText(d), c.text) << c.index;
        EXPECT_EQ(d.GetPageIdx(), c.chosen) << c.index;
        EXPECT_EQ(PreviewColour(d), kPages[c.chosen].Colour) << c.index;
    }
}

// Another kind of source (the older build's PDF pages) plugs in through
// setPageSource: its slow previews show the loading picture while they render.
class CSlowSource : public CPageSource
{
public:
    // Both pointers are borrowed; the dialog owns this source once setPageSource takes it, so
    // m_pDialog stays valid for the source's whole life.
    explicit CSlowSource(page_select_dialog* d, std::vector<bool>* loadingSeen)
        : m_pDialog(d), m_pLoadingSeen(loadingSeen) {}
    PageSourceKind Kind() const override { return PAGE_SOURCE_PDF; }
    int PageCount() const override { return 2; }
    bool SlowPreview() const override { return true; }
    QImage Preview(int index) override
    {
        // Notes at each render whether the loading picture is visible at that moment, which is how
        // the test sees that it shows during slow previews.
        m_pLoadingSeen->push_back(m_pDialog->findChild<QLabel*>("label_2")->isVisible());
        QImage page(100, 100, QImage::Format_RGB32);
        // Page 0 is yellow and any other page cyan, so the two pages can be told apart by colour.
        page.fill(index == 0 ? Qt::yellow : Qt::cyan);
        return page;
    }

private:
    page_select_dialog* m_pDialog;
    std::vector<bool>* m_pLoadingSeen;
};

TEST_F(PageChooser, AnotherSourceKindShowsTheLoadingPictureWhileItRenders)
{
    page_select_dialog d;
    // The dialog is shown because isVisible is only true when every ancestor is shown too;
    // isHidden would not tell.
    d.show();
    std::vector<bool> loadingSeen;
    // The unique_ptr hands the source to the dialog, which owns it from here on.
    d.setPageSource(std::unique_ptr<CPageSource>(new CSlowSource(&d, &loadingSeen)));
    EXPECT_EQ(d.SourceKind(), 1);
    EXPECT_EQ(PageText(d), "1/2");
    Button(d, "pushButton")->click();
    EXPECT_EQ(PageText(d), "2/2");
    EXPECT_EQ(PreviewColour(d), QColor(Qt::cyan));
    // One render for the first page when the source is set and one for the step forward, each with
    // the loading picture up.
    EXPECT_EQ(loadingSeen, std::vector<bool>({true, true}));
    EXPECT_TRUE(d.findChild<QLabel*>("label_2")->isHidden());
    // OK without exec still records the page shown: index 1.
    Button(d, "pushButton_3")->click();
    EXPECT_EQ(d.GetPageIdx(), 1);
}

}  // namespace
