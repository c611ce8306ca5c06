// The file explorer and its destination chooser over files made under the
// test root: the roots the mount table gives, the rebuild on a stick plugged
// in, the files listed, what Open and Close return, CopyTo and Delete, the
// captions of the editions and the preview.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

#include <QImage>
#include "content_files.h"
#include "cuilanguage.h"
#include "cpaneltime.h"
#include "dialogdirsel.h"
#include "fileexplorer.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "multipage_tiff.h"
#include "settings_app.h"
#include "tavo_path.h"

namespace {

// SetDivisor speeds panel time by this factor, so a wait of 3 * 1000 / DIVISOR = 150 ms spans
// three polls.
constexpr int DIVISOR = 20;   // the 1 s poll every 50 ms
const QString kStorage = QStringLiteral("/home/root/download");
const QString kStick = QStringLiteral("/run/media/sda1");

// Unlike the demo menu tests, the explorer and the chooser are built here directly, with no main
// screen and no printer link. Each test starts with no storage, no sticks and no mount table.
class FileExplorer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPanelTime::SetDivisor(DIVISOR);
        // Removing these logical roots clears the storage, the sticks and any temporary preview
        // files left by a previous test.
        for (const char* dir : {"/home/root", "/run", "/tmp", "/media"})
            QDir(tavo::path(dir)).removeRecursively();
        QFile::remove(tavo::path("/etc/mtab"));
        // The configuration is reset first, then vendor 2 (the picture edition) is set as the
        // default. Tests that need another edition change it themselves.
        g_AppConfig = settings_app();
        g_AppConfig.m_iVendor = 2;
        // TearDown fails the test if any dialog showed that no OnModal handler claimed. This is
        // what stands in for a "nothing asked" check in the Delete and single-page tests.
        UnexpectedModals().clear();
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so tests that never call Open need no special
        // case.
        delete m_pExplorer;
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }
    // An explorer on screen after its first rebuild.
    void Open(int roots)
    {
        // The explorer is on the heap because a test may call Open again after deleting the
        // previous one. ASSERT in this void helper only returns from it, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        m_pExplorer = new fileexplorer(nullptr);
        m_pExplorer->show();
        ASSERT_TRUE(WaitForRoots(m_pExplorer, roots));
    }
    QComboBox* Combo() const { return m_pExplorer->findChild<QComboBox*>("comboBox"); }
    // Each entry is "text=data", for example "PRINTER=/home/root/download", so one comparison
    // checks both the caption and the path.
    QStringList Roots() const
    {
        QStringList items;
        for (int i = 0; i < Combo()->count(); ++i)
            items << Combo()->itemText(i) + "=" + Combo()->itemData(i).toString();
        return items;
    }
    // The model holds the physical path, and tavo::logical maps it back, so the tests can compare
    // against logical paths such as kStorage.
    QString ListRoot() const
    {
        QListView* list = m_pExplorer->findChild<QListView*>("listView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        return tavo::logical(model->filePath(list->rootIndex()));
    }
    QString TreeRoot() const
    {
        QTreeView* tree = m_pExplorer->findChild<QTreeView*>("treeView");
        auto* model = qobject_cast<QFileSystemModel*>(tree->model());
        return tavo::logical(model->filePath(tree->rootIndex()));
    }
    // label_2 shows the name of the tapped file and is empty when no file is chosen.
    QString FileLabel() const { return m_pExplorer->findChild<QLabel*>("label_2")->text(); }

    fileexplorer* m_pExplorer = nullptr;
};

TEST_F(FileExplorer, TheMountTableGivesTheSticksInItsOrderUntilAShortLine)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList sticks;
    } const cases[] = {
        {"no table", {}, {}},
        {"two sticks", {"rootfs / rootfs rw 0 0", StickLine("sda1", "/run/media/sda1"), StickLine("sdb1", "/run/media/sdb1")},
         {"/run/media/sda1", "/run/media/sdb1"}},
        {"other media", {StickLine("sda1", "/media/usb"), StickLine("mmcblk0p1", "/run/media/mmcblk0p1"),
                         StickLine("sdb1", "/run/media/sdb1")},
         {"/run/media/sdb1"}},
        {"empty line", {StickLine("sda1", "/run/media/sda1"), "", StickLine("sdb1", "/run/media/sdb1")},
         {"/run/media/sda1"}},
        {"one field", {StickLine("sda1", "/run/media/sda1"), "garbage", StickLine("sdb1", "/run/media/sdb1")},
         {"/run/media/sda1"}},
    };
    // Only sda- and sdb-style devices under /run/media count, as the "other media" case shows:
    // /media/usb and the mmcblk0p1 card are both skipped. Reading stops at the first empty line or
    // single-field line. The explorer and the chooser must agree on every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is removed before every case, so the "no table" case really finds none.
        QFile::remove(tavo::path("/etc/mtab"));
        if (!c.lines.isEmpty()) {
            ASSERT_TRUE(WriteMountTable(c.lines));
        }
        fileexplorer explorer(nullptr);
        EXPECT_EQ(explorer.FindUsbStorage(), c.sticks);
        DialogDirSel chooser(nullptr);
        EXPECT_EQ(chooser.FindUsbStorage(), c.sticks);
    }
}

TEST_F(FileExplorer, WithoutAStickItShowsThePrintersStorageWhichItCreates)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    EXPECT_EQ(Roots(), QStringList({"PRINTER=/home/root/download"}));
    EXPECT_EQ(Combo()->currentIndex(), 0);
    // SetUp removed /home/root, so the storage folder exists here only because the explorer made
    // it.
    EXPECT_TRUE(QDir(tavo::path(kStorage)).exists());
    EXPECT_EQ(ListRoot(), kStorage);
    EXPECT_EQ(TreeRoot(), kStorage);
}

TEST_F(FileExplorer, WithTwoSticksItShowsTheFirstAndTheChooserNamesThemByDevice)
{
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1"), StickLine("sdb1", "/run/media/sdb1")}));
    ASSERT_NO_FATAL_FAILURE(Open(3));
    EXPECT_EQ(Roots(), QStringList({"PRINTER=/home/root/download", "USB0:=/run/media/sda1", "USB1:=/run/media/sdb1"}));
    // Index 1 is the first stick, so with a stick present the explorer opens on it, not on the
    // printer's storage. The chooser names the same sticks by device, while the explorer numbers
    // them USB0:, USB1:.
    EXPECT_EQ(Combo()->currentIndex(), 1);
    EXPECT_EQ(ListRoot(), kStick);
    EXPECT_EQ(TreeRoot(), kStick);

    DialogDirSel chooser(nullptr);
    auto* combo = chooser.findChild<QComboBox*>("comboBox");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "USB:sda1");
    EXPECT_EQ(combo->itemText(2), "USB:sdb1");
    EXPECT_EQ(chooser.get_sel_dir(), kStorage) << "it opens on the storage even with sticks";
}

TEST_F(FileExplorer, ANewStickRebuildsWithinOnePollAndClearsTheChoiceOtherMountsOfTheSameCountDoNot)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", QImage(8, 8, QImage::Format_RGB32)));
    ASSERT_TRUE(WritePicture("/run/media/sdc1/c.png", QImage(8, 8, QImage::Format_RGB32)));
    ASSERT_NO_FATAL_FAILURE(Open(1));
    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "a.png"));
    EXPECT_EQ(FileLabel(), "a.png");

    // Another mount of the same count (none of them a stick): nothing moves.
    ASSERT_TRUE(WriteMountTable({"/dev/mmcblk0p1 /run/media/mmcblk0p1 vfat rw 0 0"}));
    // The predicate never holds, so this just waits 150 ms, three polls. The card mount adds no
    // stick, the stick count stays at zero, and the explorer neither rebuilds nor drops the
    // choice.
    WaitUntil([] { return false; }, 3 * 1000 / DIVISOR);
    EXPECT_EQ(FileLabel(), "a.png");
    EXPECT_EQ(Combo()->count(), 1);

    ASSERT_TRUE(WriteMountTable({StickLine("sdc1", "/run/media/sdc1")}));
    // The count going from zero to one triggers a rebuild: the combo gains the stick, the choice
    // is cleared and the list moves onto the stick.
    ASSERT_TRUE(WaitUntil([&] { return Combo()->count() == 2; }));
    EXPECT_EQ(FileLabel(), "");
    EXPECT_EQ(ListRoot(), "/run/media/sdc1");

    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "c.png"));
    // Same count, other stick: the views stay where they are.
    ASSERT_TRUE(WriteMountTable({StickLine("sdd1", "/run/media/sdd1")}));
    // sdd1 replacing sdc1 keeps the count at one, so no rebuild happens. The combo still holds the
    // old path and the tapped c.png stays chosen, which shows the rebuild follows the count alone.
    WaitUntil([] { return false; }, 3 * 1000 / DIVISOR);
    EXPECT_EQ(FileLabel(), "c.png");
    EXPECT_EQ(Combo()->itemData(1).toString(), "/run/media/sdc1");

    // The last stick pulled: back on the storage.
    QFile::remove(tavo::path("/etc/mtab"));
    // The count dropping to zero rebuilds back onto the storage, and the cleared choice makes Open
    // return an empty path.
    ASSERT_TRUE(WaitUntil([&] { return Combo()->count() == 1; }));
    EXPECT_EQ(ListRoot(), kStorage);
    m_pExplorer->findChild<QPushButton*>("pushButton")->click();
    EXPECT_EQ(m_pExplorer->get_open_file(), "");
}

TEST_F(FileExplorer, TheListShowsPicturesAndPdfsOfAnyCaseButNoOtherFilesOrFolders)
{
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    ASSERT_TRUE(WritePicture(kStick + "/photo.PNG", QImage(8, 8, QImage::Format_RGB32), "png"));
    ASSERT_TRUE(WritePicture(kStick + "/scan.TIF", QImage(8, 8, QImage::Format_RGB32), "tiff"));
    // every kind the image print screen reads, as cameras and programs name them
    ASSERT_TRUE(WritePicture(kStick + "/camera.jpeg", QImage(8, 8, QImage::Format_RGB32), "jpeg"));
    ASSERT_TRUE(WriteBytes(kStick + "/anim.GIF", OneGreenPixelGif()));
    ASSERT_TRUE(WriteBytes(kStick + "/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"/>"));
    ASSERT_TRUE(WriteBytes(kStick + "/notes.txt", "notes"));
    ASSERT_TRUE(WriteBytes(kStick + "/.hidden.png", "x"));
    ASSERT_TRUE(QDir().mkpath(tavo::path(kStick + "/holiday.png")));   // a folder with a picture's name
    ASSERT_NO_FATAL_FAILURE(Open(2));
    const QStringList shown = {"anim.GIF", "camera.jpeg", "logo.svg", "photo.PNG", "scan.TIF"};
    // The suffix match ignores case (.PNG, .TIF, .GIF). The text file, the hidden file and the
    // folder named like a picture are all left out.
    EXPECT_EQ(ListedNames(m_pExplorer, 5), shown);
    // QFileSystemModel fills in entries asynchronously, so the list is checked again after a pause
    // to catch anything that arrived late.
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(ListedNames(m_pExplorer, 5), shown) << "nothing more came";
    EXPECT_TRUE(TapEntry(m_pExplorer, "treeView", "holiday.png")) << "folders are in the tree";
}

TEST_F(FileExplorer, OpenGivesTheTappedFilesLogicalPathCloseOrAFolderGivesNothing)
{
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    ASSERT_TRUE(WritePicture(kStick + "/photo.PNG", QImage(8, 8, QImage::Format_RGB32), "png"));
    ASSERT_TRUE(WritePicture(kStick + "/sub/deep.png", QImage(8, 8, QImage::Format_RGB32), "png"));
    struct Case {
        const char* name;
        QStringList taps;   // "list:x" or "tree:x", in order
        const char* button;
        QString result;
    } const cases[] = {
        {"open a file", {"list:photo.PNG"}, "pushButton", "/run/media/sda1/photo.PNG"},
        {"close after a tap", {"list:photo.PNG"}, "pushButton_2", ""},
        {"open after a folder", {"list:photo.PNG", "tree:sub"}, "pushButton", ""},
        {"a file of a sub-folder", {"tree:sub", "list:deep.png"}, "pushButton", "/run/media/sda1/sub/deep.png"},
        {"nothing tapped", {}, "pushButton", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh explorer, so no tap or choice carries over from the case before.
        delete m_pExplorer;
        ASSERT_NO_FATAL_FAILURE(Open(2));
        for (const QString& tap : c.taps) {
            const QStringList parts = tap.split(':');
            ASSERT_TRUE(TapEntry(m_pExplorer, parts[0] == "list" ? "listView" : "treeView", parts[1])) << tap.toStdString();
        }
        ClickButton(m_pExplorer, c.button);
        // Both Open and Close hide the explorer. get_open_file is empty after Close, after a
        // folder tap that followed a file tap, and when nothing was tapped.
        EXPECT_FALSE(m_pExplorer->isVisible());
        EXPECT_EQ(m_pExplorer->get_open_file(), c.result);
    }
}

TEST_F(FileExplorer, CopyToNeverOverwritesAndCancelCopiesNothing)
{
    ASSERT_TRUE(WriteMountTable({StickLine("sda1", "/run/media/sda1")}));
    ASSERT_TRUE(WriteBytes(kStick + "/a.png", "stick's a"));
    ASSERT_TRUE(WriteBytes(kStick + "/b.png", "stick's b"));
    ASSERT_TRUE(WriteBytes(kStorage + "/a.png", "printer's a"));
    ASSERT_NO_FATAL_FAILURE(Open(2));
    auto read = [](const QString& logical) {
        QFile f(tavo::path(logical));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    // The chooser handler is registered before CopyTo is clicked, because the chooser runs
    // modally. asked proves it appeared.
    auto copy = [&](const char* name, const char* button) {
        EXPECT_TRUE(TapEntry(m_pExplorer, "listView", name));
        bool asked = false;
        OnModal<DialogDirSel>([&](DialogDirSel* chooser) {
            asked = true;
            ClickButton(chooser, button);
        });
        ClickButton(m_pExplorer, "pushButton_3");
        EXPECT_TRUE(asked);
    };

    // The chooser opens on the storage, so Select targets it. The storage's own a.png is kept and
    // the stick's copy is left untouched.
    copy("a.png", "btSelect");   // the storage holds an a.png already
    EXPECT_EQ(read(kStorage + "/a.png"), "printer's a");
    EXPECT_EQ(read(kStick + "/a.png"), "stick's a");
    copy("b.png", "btCancel");
    EXPECT_FALSE(QFile::exists(tavo::path(kStorage + "/b.png")));
    copy("b.png", "btSelect");
    EXPECT_EQ(read(kStorage + "/b.png"), "stick's b");
    // After copying, the stick's file is still the choice, and Open returns its path on the stick.
    EXPECT_EQ(FileLabel(), "b.png") << "the choice stays";
    ClickButton(m_pExplorer, "pushButton");
    EXPECT_EQ(m_pExplorer->get_open_file(), "/run/media/sda1/b.png");
}

TEST_F(FileExplorer, DeleteRemovesTheFileWithoutAskingAndItLeavesTheList)
{
    ASSERT_TRUE(WritePicture(kStorage + "/a.png", QImage(8, 8, QImage::Format_RGB32)));
    ASSERT_TRUE(WritePicture(kStorage + "/b.png", QImage(8, 8, QImage::Format_RGB32)));
    ASSERT_NO_FATAL_FAILURE(Open(1));
    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "a.png"));
    ClickButton(m_pExplorer, "pushButton_4");   // an unexpected dialog would be reported
    EXPECT_FALSE(QFile::exists(tavo::path(kStorage + "/a.png")));
    // Deleting clears the choice, and the list drops the file, leaving b.png alone.
    EXPECT_EQ(FileLabel(), "");
    EXPECT_EQ(ListedNames(m_pExplorer, 1), QStringList({"b.png"}));
    ClickButton(m_pExplorer, "pushButton");
    EXPECT_EQ(m_pExplorer->get_open_file(), "");
}

TEST_F(FileExplorer, EditionZeroHasTextButtonsEditionTwoPictures)
{
    for (int vendor : {0, 2}) {
        SCOPED_TRACE(vendor);
        g_AppConfig.m_iVendor = vendor;
        fileexplorer explorer(nullptr);
        DialogDirSel chooser(nullptr);
        auto button = [](QWidget* d, const char* name) { return d->findChild<QPushButton*>(name); };
        const QStringList texts = {button(&explorer, "pushButton")->text(), button(&explorer, "pushButton_2")->text(),
                                   button(&explorer, "pushButton_3")->text(), button(&explorer, "pushButton_4")->text(),
                                   button(&chooser, "btSelect")->text(), button(&chooser, "btCancel")->text()};
        // The picture edition shows no button text and draws its pictures through style sheets.
        // The text edition has plain captions and empty style sheets. In both, the preview
        // checkbox starts unchecked.
        if (vendor == 2) {
            EXPECT_EQ(texts, QStringList({"", "", "", "", "", ""}));
            EXPECT_TRUE(button(&explorer, "pushButton")->styleSheet().contains(":/img_ukt/filedlg/OPEN.png"));
            EXPECT_TRUE(button(&explorer, "pushButton_4")->styleSheet().contains(":/img_ukt/filedlg/TRASH_S.png"));
            EXPECT_TRUE(button(&chooser, "btSelect")->styleSheet().contains(":/img_ukt/filedlg/SELECT.png"));
            EXPECT_FALSE(QPixmap(":/img_ukt/filedlg/OPEN.png").isNull()) << "the picture is there";
        } else {
            EXPECT_EQ(texts, QStringList({"Open", "Close", "CopyTo", "Delete", "OK", "Cancel"}));
            EXPECT_EQ(button(&explorer, "pushButton")->styleSheet(), "");
            EXPECT_EQ(button(&chooser, "btCancel")->styleSheet(), "");
        }
        auto* preview = explorer.findChild<QCheckBox*>("chkPreview");
        EXPECT_EQ(preview->text(), "Show Preview");
        EXPECT_FALSE(preview->isChecked());
    }
}

// The picture edition's buttons read in the panel's language: the pictures
// are plain coloured buttons, and each word lies over its picture.
TEST_F(FileExplorer, ThePictureButtonsWordsFollowTheLanguageAndThePicturesHoldNone)
{
    struct Case {
        int language;
        const char* words[6];   // Open, Close, CopyTo, Delete; the chooser's Select, Close
    };
    const Case cases[] = {
        {0, {"OPEN", "CLOSE", "COPY", "DELETE", "SELECT", "CLOSE"}},
        {1, {"열기", "닫기", "복사", "삭제", "선택", "닫기"}},
        {3, {"ÖFFNEN", "SCHLIESSEN", "KOPIEREN", "LÖSCHEN", "WÄHLEN", "SCHLIESSEN"}},
        {6, {"開く", "閉じる", "コピー", "削除", "選択", "閉じる"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        g_AppConfig.m_iLanguage = c.language;
        fileexplorer explorer(nullptr);
        DialogDirSel chooser(nullptr);
        const std::pair<QWidget*, const char*> buttons[] = {{&explorer, "pushButton"},   {&explorer, "pushButton_2"},
                                                            {&explorer, "pushButton_3"}, {&explorer, "pushButton_4"},
                                                            {&chooser, "btSelect"},      {&chooser, "btCancel"}};
        for (int i = 0; i < 6; ++i) {
            auto* button = buttons[i].first->findChild<QPushButton*>(buttons[i].second);
            // Each word is a child QLabel named after its button plus "_caption", while the
            // button's own text stays empty.
            auto* word = button->findChild<QLabel*>(QString::fromLatin1(buttons[i].second) + "_caption");
            ASSERT_NE(word, nullptr) << buttons[i].second;
            EXPECT_EQ(word->text(), QString::fromUtf8(c.words[i])) << buttons[i].second;
            EXPECT_TRUE(button->text().isEmpty()) << buttons[i].second;
        }
        EXPECT_EQ(explorer.findChild<QCheckBox*>("chkPreview")->text(), CUILanguage::get_gui_str(GUI_STR_SHOW_PREVIEW));
    }
    // Inside its rim each picture is one colour: no word drawn in it.
    for (const char* name : {"OPEN", "OPEN_S", "CANCEL_1", "CANCEL_1_S", "COPY", "COPY_S", "DELETE", "TRASH_S", "SELECT",
                             "SELECT_S"}) {
        // Converting to one format first keeps the pixel comparisons exact. The fill is sampled
        // mid-width on row 8, and every pixel inside the 8-pixel rim must equal it.
        const QImage picture = QImage(QStringLiteral(":/img_ukt/filedlg/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull()) << name;
        const QRgb fill = picture.pixel(picture.width() / 2, 8);
        int other = 0;
        for (int y = 8; y < picture.height() - 8; ++y) {
            for (int x = 8; x < picture.width() - 8; ++x)
                other += picture.pixel(x, y) != fill ? 1 : 0;
        }
        EXPECT_EQ(other, 0) << name;
    }
}

TEST_F(FileExplorer, ThePreviewShowsPicturesPdfPagesAndTiffFirstPagesAndKeepsItOnFailure)
{
    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(WritePicture(kStorage + "/red.png", red));
    ASSERT_TRUE(WriteMultiPageTiff(MadePath(kStorage + "/three.tif"),
                                   {{{40, 40}, Qt::green}, {{40, 40}, Qt::blue}, {{40, 40}, Qt::red}}));
    ASSERT_TRUE(WritePdf(kStorage + "/doc.pdf", 2));
    ASSERT_TRUE(WriteEncryptedPdf(kStorage + "/locked.pdf", kStorage + "/doc.pdf"));
    ASSERT_NO_FATAL_FAILURE(Open(1));
    auto* label = m_pExplorer->findChild<QLabel*>("label_Image");
    auto* preview = m_pExplorer->findChild<QCheckBox*>("chkPreview");
    auto shown = [&] { return label->pixmap(Qt::ReturnByValue).toImage(); };

    CLogLines log;
    // Switching the preview on with nothing chosen logs exactly one failed load and leaves the
    // label empty.
    preview->click();   // nothing chosen: only the failed load is logged
    EXPECT_TRUE(shown().isNull());
    EXPECT_EQ(log.Count("[RIR][INFO]display_thumbnail: Failed to load image "), 1);

    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "red.png"));
    ASSERT_FALSE(shown().isNull());
    // The 100x50 picture is scaled to the label's width of 241 with its ratio kept, so its height
    // is 120.5, which rounds to 121.
    EXPECT_EQ(shown().size(), QSize(241, 121)) << "scaled to the label's width";
    EXPECT_EQ(shown().pixelColor(120, 60), QColor(Qt::red));

    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "three.tif"));
    EXPECT_EQ(shown().pixelColor(120, 120), QColor(Qt::green)) << "the first page";

    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "locked.pdf"));
    // The encrypted PDF logs one error and leaves the previous preview, the TIFF's green first
    // page, in place.
    EXPECT_EQ(log.Count("[APP][ERROR]display_thumbnail:  ERROR PDF Loading ; Error to encrypt PDF! "), 1);
    EXPECT_EQ(shown().pixelColor(120, 120), QColor(Qt::green)) << "kept";

    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "doc.pdf"));
    EXPECT_EQ(shown().width(), 241);
    // The PDF page is rendered through /tmp/preview.jpg at width 241. With a 595:842 page, 241 *
    // 842 / 595 gives about 341, within 2.
    EXPECT_NEAR(shown().height(), 241 * 842 / 595, 2);
    EXPECT_EQ(log.Count("[APP][INFO]display_thumbnail: Load Bitmap /tmp/preview.jpg"), 1);

    // A camera's photo too large to decode whole shows at the preview's
    // width, read at a fraction of its size.
    {
        QImage photo(8000, 12000, QImage::Format_Grayscale8);
        photo.fill(90);
        ASSERT_TRUE(WritePicture(kStorage + "/camera.jpg", photo, "jpg"));
    }
    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "camera.jpg"));
    EXPECT_EQ(shown().width(), 241);
    // The 8000x12000 photo has a 2:3 ratio, so at width 241 the expected height is 241 * 3 / 2 =
    // 361.
    EXPECT_NEAR(shown().height(), 241 * 3 / 2, 2);

    preview->click();   // off: the preview goes
    EXPECT_TRUE(shown().isNull());
    ASSERT_TRUE(TapEntry(m_pExplorer, "listView", "red.png"));
    // While the preview is off, tapping a picture leaves the label empty.
    EXPECT_TRUE(shown().isNull()) << "no preview while switched off";
}

}  // namespace
