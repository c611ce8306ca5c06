// The demo menu on the running main screen against the fake print server:
// the buttons of each edition, the dialog each button opens, and the Image
// Editor from the file explorer through the label canvas editor to the
// numbered file in the edit folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QTimer>

#include "content_files.h"
#include "dialog_demo_menu.h"
#include "dialog_labeleditor.h"
#include "multipage_tiff.h"
#include "panel_screen_fixture.h"
#include "tavo_path.h"

namespace {

// Logical paths: every file access goes through tavo::path, and with the mount table removed in
// SetUp the explorer offers only kStorage, which is why RunImageEditor waits for exactly one root.
const QString kStorage = QStringLiteral("/home/root/download");
const QString kEdit = QStringLiteral("/home/root/download/edit");
// SetUp writes this width into the link's mirror, and ThePickedNameIsNumberedInTheEditFolder
// checks the saved canvas against kCanvas, whose width is the paper width at 11.8 dots per
// millimetre (50 x 11.8 = 590).
constexpr uint32_t PAPER_MM = 50;
// 50 mm at 300 dpi by whole millimetres; continuous media: 100 mm.
const QSize kCanvas(590, 1181);

class DemoMenu : public PanelScreen
{
protected:
    void SetUp() override
    {
        // Emptying the storage before each test makes Saved() start empty, so the numbering of
        // photo.png, photo1.png and photo2.png begins from nothing.
        QDir(tavo::path(kStorage)).removeRecursively();
        QFile::remove(tavo::path("/etc/mtab"));
        PanelScreen::SetUp();
        // This runs after PanelScreen::SetUp, because it writes through g_PtrCtrl.
        g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_MediaInfo.PaperWidth = PAPER_MM; });
    }

    QPushButton* Button(QWidget* menu, const char* name) { return ButtonOf(menu, name); }

    // Runs the Image Editor of a menu: `name` picked in the explorer's
    // storage list, `chooser` on the page chooser when one opens, `editor`
    // on the label editor when one opens (nothing when it does not).
    bool RunImageEditor(const QString& name, std::function<void(Dialog_labeleditor*)> editor,
                        std::function<void(page_select_dialog*)> chooser = nullptr)
    {
        // The menu lives on the stack over the main screen and is destroyed when this call
        // returns, after the whole modal chain has finished.
        dialog_demo_menu menu(m_pScreen);
        menu.show();
        bool driven = false;
        // The handlers must be registered before the click, because each dialog runs modally and
        // the click does not return until the chain ends. In the chooser branch the editor handler
        // is registered inside the chooser handler, before chooser(dialog) presses OK, since that
        // OK is what opens the editor.
        OnModal<fileexplorer>([&](fileexplorer* explorer) {
            driven = WaitForRoots(explorer, 1) && TapEntry(explorer, "listView", name);
            if (chooser) {
                OnModal<page_select_dialog>([&](page_select_dialog* dialog) {
                    if (editor)
                        OnModal<Dialog_labeleditor>(editor);
                    chooser(dialog);
                });
            } else if (editor) {
                OnModal<Dialog_labeleditor>(editor);
            }
            // Open is pressed only when the roots appeared and the tap hit the name; otherwise
            // Close is pressed. Either way the explorer's modal loop ends, so a failed pick
            // returns false instead of hanging the test.
            ClickButton(explorer, driven ? "pushButton" : "pushButton_2");
        });
        // This click blocks through the explorer, the optional chooser and the editor, and returns
        // only after all of them have closed.
        Button(&menu, "btnImageEditor")->click();
        EXPECT_TRUE(menu.isVisible()) << "the menu stays open";
        return driven;
    }
    static void Ok(Dialog_labeleditor* editor) { ClickButton(editor, "btnOK"); }

    // Cancels every label editor that shows while it lives.
    struct EditorWatch {
        QTimer Timer;
        bool Seen = false;
        EditorWatch()
        {
            Timer.setInterval(5);
            QObject::connect(&Timer, &QTimer::timeout, [this] {
                if (auto* e = qobject_cast<Dialog_labeleditor*>(QApplication::activeModalWidget())) {
                    Seen = true;
                    ClickButton(e, "btnCancel");
                }
            });
            Timer.start();
        }
    };

    // Only files count, sorted by name, so the tests can compare whole lists in a fixed order.
    static QStringList Saved()
    {
        return QDir(tavo::path(kEdit)).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(DemoMenu, EachEditionShowsItsButtons)
{
    struct Case {
        int vendor;
        int function;
        QStringList usable;   // visible and enabled
        QString idCard;
        QString priceTag;
    } const cases[] = {
        {0, 0, {"btnImageEditor", "btnPharmacy", "btnIdCard", "btnPriceTag", "btnClose"}, "ID Card", "Price Tag"},
        {4, 0, {"btnImageEditor", "btnIdCard", "btnPriceTag", "btnClose"}, "아이디 카드\r\n(DEMO)", "Price Tag"},
        {1, 0, {"btnImageEditor", "btnClose"}, "ID Card", "Price Tag"},
        {0, 1, {"btnImageEditor", "btnPharmacy", "btnIdCard", "btnPriceTag", "btnClose"}, "ID Card",
         "Host Configuration"},
        {4, 1, {"btnImageEditor", "btnIdCard", "btnPriceTag", "btnClose"}, "아이디 카드\r\n(DEMO)",
         "Host Configuration"},
        {0, 2, {"btnImageEditor", "btnPharmacy", "btnIdCard", "btnPriceTag", "btnClose"}, "ID Card",
         "BRIS Menu Printing"},
        {0, 3, {"btnImageEditor", "btnPharmacy", "btnIdCard", "btnPriceTag", "btnClose"}, "ID Card", "Price Tag"},
    };
    // Each case sets the edition before building a fresh menu and compares the five buttons in one
    // fixed order, so both the set and the order of usable buttons are checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor << " function " << c.function);
        g_AppConfig.m_iVendor = c.vendor;
        g_AppConfig.m_iVendorFunction = c.function;
        dialog_demo_menu menu(m_pScreen);
        menu.show();
        EXPECT_EQ(menu.size(), QSize(400, 400));
        QStringList usable;
        for (const char* name : {"btnImageEditor", "btnPharmacy", "btnIdCard", "btnPriceTag", "btnClose"}) {
            QPushButton* button = Button(&menu, name);
            if (button->isVisible() && button->isEnabled())
                usable << QString::fromLatin1(name);
        }
        EXPECT_EQ(usable, c.usable);
        EXPECT_EQ(Button(&menu, "btnIdCard")->text(), c.idCard);
        EXPECT_EQ(Button(&menu, "btnPriceTag")->text(), c.priceTag);
        // Vendor 1 lists only the Image Editor and Close as usable, yet the pharmacy button must
        // still be visible, so it is disabled rather than hidden.
        if (c.vendor == 1) {
            EXPECT_TRUE(Button(&menu, "btnPharmacy")->isVisible()) << "greyed out, not hidden";
        }
        if (c.vendor == 4) {
            EXPECT_EQ(Button(&menu, "btnIdCard")->font().family(), "Noto Sans CJK KR");
            EXPECT_EQ(Button(&menu, "btnIdCard")->font().pointSize(), 15);
        }
    }
}

TEST_F(DemoMenu, EachButtonOpensItsDialogFramelessAndModalOverTheMenu)
{
    struct Case {
        int function;
        const char* button;
        const char* dialog;
    } const cases[] = {
        {0, "btnPharmacy", "PharmacyDialog"},
        {0, "btnIdCard", "videodialog"},
        {0, "btnPriceTag", "pricetagdialog"},
        {3, "btnPriceTag", "pricetagdialog"},
        {1, "btnPriceTag", "dialog_qumarafunc"},
        {2, "btnPriceTag", "dialog_brisfunc"},
    };
    // The flags are compared for equality, so a dialog with any extra window flag fails too.
    const Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " function " << c.function);
        g_AppConfig.m_iVendorFunction = c.function;
        bool opened = false;
        // The menu as the main screen's "Bespoke Menu" opens it.
        OnModal<dialog_demo_menu>([&](dialog_demo_menu* menu) {
            // The predicate skips the menu, which is itself modal, so the handler catches only the
            // dialog the button opens. Closing that dialog ends its modal loop and lets the click
            // at the next step return.
            OnModalIf([menu](QWidget* w) { return w != menu; },
                      [&](QWidget* dialog) {
                          EXPECT_STREQ(dialog->metaObject()->className(), c.dialog);
                          EXPECT_EQ(dialog->parentWidget(), menu);
                          EXPECT_EQ(dialog->windowFlags(), flags);
                          EXPECT_TRUE(dialog->isModal());
                          opened = true;
                          dialog->close();
                      });
            Button(menu, c.button)->click();
            EXPECT_TRUE(menu->isVisible());
            // Closing the menu ends its own modal loop, so the click on the main screen's
            // btPharmacy button returns and opened can be checked.
            ClickButton(menu, "btnClose");
        });
        ButtonOf(m_pScreen, "btPharmacy")->click();
        EXPECT_TRUE(opened);
    }
}

TEST_F(DemoMenu, ThePickedNameIsNumberedInTheEditFolder)
{
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(WritePicture(kStorage + "/photo.png", photo));
    ASSERT_TRUE(WritePicture(kStorage + "/my.label.jpg", photo, "jpg"));

    // Picking the same photo three times gives photo.png, then photo1.png, then photo2.png.
    // Picking my.label.jpg gives my.jpg, because the name is cut at its first dot.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(RunImageEditor("photo.png", Ok));
    }
    ASSERT_TRUE(RunImageEditor("my.label.jpg", Ok));
    EXPECT_EQ(Saved(), QStringList({"my.jpg", "photo.png", "photo1.png", "photo2.png"}));

    // The composed canvas on the paper width, in the format of its name.
    const QImage saved(tavo::path(kEdit + "/photo1.png"));
    EXPECT_EQ(saved.size(), kCanvas);
    // The 30x20 red photo sits unscaled at the canvas's top-left corner on white: x = 0 is inside
    // it and x = 30 is the first column past it.
    EXPECT_EQ(saved.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(saved.pixel(30, 0), qRgb(255, 255, 255));
    // QImageReader detects the format from the content, so this proves a .jpg name was written as
    // JPEG and not just named so.
    EXPECT_EQ(QImageReader(tavo::path(kEdit + "/my.jpg")).format(), "jpeg");
}

TEST_F(DemoMenu, OnlyATiffOfSeveralPagesOpensThePageChooser)
{
    ASSERT_TRUE(WriteBytes(kStorage + "/three.tiff",
                           MultiPageTiff({{QSize(20, 10), Qt::red}, {QSize(20, 10), Qt::blue}, {QSize(20, 10), Qt::green}})));
    ASSERT_TRUE(WriteBytes(kStorage + "/one.tif", MultiPageTiff({{QSize(20, 10), Qt::blue}})));

    // Zero marks that the editor never ran, because any real pixel read by WorkingImage carries a
    // full alpha byte.
    QRgb edited = 0;
    auto editor = [&edited](Dialog_labeleditor* e) {
        edited = e->WorkingImage().pixel(0, 0);
        ClickButton(e, "btnOK");
    };
    bool chooserShown = false;
    ASSERT_TRUE(RunImageEditor("three.tiff", editor, [&](page_select_dialog* chooser) {
        chooserShown = true;
        ClickButton(chooser, "pushButton");     // "+": page 2
        ClickButton(chooser, "pushButton_3");   // OK
    }));
    EXPECT_TRUE(chooserShown);
    // The chooser starts on page 1, which is red; one press of "+" picks page 2, which is blue.
    EXPECT_EQ(edited, qRgb(0, 0, 255));

    // Straight to the editor: a chooser here would be closed as unexpected.
    edited = 0;
    ASSERT_TRUE(RunImageEditor("one.tif", editor));
    EXPECT_EQ(edited, qRgb(0, 0, 255));
    // Each saved name keeps the extension it was picked with, .tif and .tiff alike.
    EXPECT_EQ(Saved(), QStringList({"one.tif", "three.tiff"}));
}

TEST_F(DemoMenu, APdfOrTheEditorsCancelSavesNothing)
{
    ASSERT_TRUE(WritePdf(kStorage + "/doc.pdf", 1));
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(WritePicture(kStorage + "/photo.png", photo));

    {
        EditorWatch watch;
        // With no editor and no chooser handler, nothing is registered for the editor, so only the
        // watch could cancel it; Seen staying false proves the PDF never reached the editor.
        ASSERT_TRUE(RunImageEditor("doc.pdf", nullptr));
        EXPECT_FALSE(watch.Seen) << "a PDF is no picture here";
    }
    {
        EditorWatch watch;
        ASSERT_TRUE(RunImageEditor("photo.png", nullptr));
        EXPECT_TRUE(watch.Seen);
    }
    // Neither the PDF nor the cancelled photo leaves a file in the edit folder.
    EXPECT_TRUE(Saved().isEmpty());
}

}  // namespace
