// The panel's input widgets: the on-screen keyboard, the numeric pad, the
// access-code dialog, the radio chooser, the tap-reporting line edit and the
// picture label.
#include <gtest/gtest.h>

#include <QLabel>

#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "cdialog_password.h"
#include "cimglabel.h"
#include "keyboard.h"
#include "modal_driver.h"
#include "numkeydialog.h"
#include "tavo_path.h"
#include "vorellineedit.h"
#include "vorelradiobtdialog.h"

namespace {

// ---- keyboard ---------------------------------------------------------------

QPushButton* Key(QDialog& dialog, const char* name)
{
    // Finds a key by its object name. A missing key records a failure that names it, but the test
    // keeps running and gets null back, so any caller that dereferences the result must be sure
    // the key exists.
    auto* key = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(key, nullptr) << name;
    return key;
}

// Presses the named keys in order ("shift", "Buttona", "char_2", ...).
void Press(QDialog& dialog, std::initializer_list<const char*> keys)
{
    // Keys that are not found are skipped, so a misspelt name fails the expectation in Key rather
    // than crashing the test.
    for (const char* name : keys) {
        QPushButton* key = Key(dialog, name);
        if (key != nullptr)
            key->click();
    }
}

// Reads the keyboard's own display, the line edit named "lineEdit", rather than the field the
// keyboard writes to.
QString Display(QDialog& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text();
}

// Each case starts with a new Keyboard, so a pending shift or the symbol layer cannot carry over
// from one case to the next.
TEST(Keyboard, ShiftIsOneShotAndSpaceOrBackslashDoNotConsumeIt)
{
    struct Case {
        std::vector<const char*> keys;
        const char* typed;
    };
    // Take the case "char_2", "shift", "Buttona", "Buttonz", "char_2", "Buttonc". In the symbol
    // layer Buttona types a backslash and leaves the shift pending. Buttonz then types "<" and
    // uses the shift up. Leaving the layer puts "c" back in lower case, giving "\<c". Two shifts
    // in a row still give one capital.
    const Case cases[] = {
        {{"shift", "Buttona"}, "A"},
        {{"shift", "shift", "Buttona", "Buttonb"}, "Ab"},
        {{"shift", "space", "Buttona"}, " A"},
        {{"Button1", "shift", "Button2", "Buttonq"}, "12q"},     // a digit consumes the shift
        {{"char_2", "Buttona", "char_2", "Buttonb"}, "\\b"},     // the backslash key
        {{"char_2", "shift", "Buttona", "Buttonz", "char_2", "Buttonc"}, "\\<c"},
        {{"char_2", "Button8", "Button0", "Buttonl", "Buttonm"}, "&`"},   // "&&" is one ampersand; empty keys add nothing
    };
    for (const Case& c : cases) {
        Keyboard keyboard;
        for (const char* name : c.keys)
            Key(keyboard, name)->click();
        // The buffer and the display are checked separately, because each must hold the typed
        // text.
        EXPECT_EQ(keyboard.m_strBuffer, QString::fromUtf8(c.typed));
        EXPECT_EQ(Display(keyboard), QString::fromUtf8(c.typed));
    }
}

TEST(Keyboard, CaptionsFollowShiftAndTheSymbolLayer)
{
    Keyboard keyboard;
    Press(keyboard, {"shift"});
    EXPECT_EQ(Key(keyboard, "Buttonq")->text(), "Q");
    EXPECT_EQ(Key(keyboard, "Button1")->text(), "1");
    Press(keyboard, {"Buttonq"});
    EXPECT_EQ(keyboard.m_strBuffer, "Q");
    EXPECT_EQ(Key(keyboard, "Buttonq")->text(), "q") << "shift is consumed";

    Press(keyboard, {"char_2"});
    EXPECT_EQ(Key(keyboard, "Buttonq")->text(), "(");
    // A button caption of "&&" is how Qt shows one literal ampersand, since a single "&" marks a
    // mnemonic. The first table shows that this key types one "&".
    EXPECT_EQ(Key(keyboard, "Button8")->text(), "&&");
    EXPECT_EQ(Key(keyboard, "Buttonl")->text(), "");
    EXPECT_EQ(Key(keyboard, "Buttonm")->text(), "");
    // m_bCharMode is 1 while the symbol layer is active.
    EXPECT_EQ(keyboard.m_bCharMode, 1);

    // Shift in the symbol layer keeps the symbols; leaving the layer shows capitals.
    Press(keyboard, {"shift"});
    EXPECT_EQ(Key(keyboard, "Buttonq")->text(), "(");
    // The shift pressed in the symbol layer is still pending, so leaving the layer shows capital
    // captions.
    Press(keyboard, {"char_2"});
    EXPECT_EQ(Key(keyboard, "Buttonq")->text(), "Q");
    EXPECT_EQ(Key(keyboard, "Button0")->text(), "0");
    Press(keyboard, {"Buttonw"});
    EXPECT_EQ(keyboard.m_strBuffer, "QW");

    // A pending shift is consumed by an empty symbol key.
    Keyboard other;
    // Buttonn is an empty key in the symbol layer. It types nothing but still uses up the shift,
    // so the "a" typed after leaving the layer stays lower case.
    Press(other, {"char_2", "shift", "Buttonn", "char_2", "Buttona"});
    EXPECT_EQ(other.m_strBuffer, "a");
}

TEST(Keyboard, EnterWritesTheTargetCancelLeavesItBackAndClearEditTheBuffer)
{
    QLineEdit target;
    target.setText("old");
    {
        Keyboard keyboard;
        keyboard.setLineEdit(&target);
        // Unlike the numeric pad, setLineEdit does not copy the target's text into the buffer.
        EXPECT_EQ(keyboard.m_strBuffer, "") << "the target's text is not loaded";
        Press(keyboard, {"Buttonx", "Buttony", "cancel"});
        EXPECT_EQ(target.text(), "old");
    }
    {
        Keyboard keyboard;
        keyboard.setLineEdit(&target);
        // BACK on an empty buffer does nothing, and the buffer stays empty.
        Press(keyboard, {"backButton"});
        EXPECT_EQ(keyboard.m_strBuffer, "");
        Press(keyboard, {"Buttona", "Buttonb", "Buttonc", "backButton", "Buttond"});
        EXPECT_EQ(keyboard.m_strBuffer, "abd");
        // CLEAR empties "abd", Enter writes "7" to the target, and then the buffer is reset to
        // empty.
        Press(keyboard, {"clear", "Button7", "enterButton"});
        EXPECT_EQ(target.text(), "7");
        EXPECT_EQ(keyboard.m_strBuffer, "");
    }
    {
        Keyboard keyboard;
        keyboard.setLineEdit(&target);
        Press(keyboard, {"enterButton"});
        // The target held "7" from the previous block. An empty Enter overwrites it rather than
        // leaving it alone.
        EXPECT_EQ(target.text(), "") << "Enter with an empty buffer empties the target";
    }
    {
        Keyboard keyboard;
        keyboard.setLineEdit(&target);
        // KeyboardSetText preloads both the buffer and the display, and later keys append to that
        // text.
        keyboard.KeyboardSetText("pre");
        Press(keyboard, {"Buttons"});
        EXPECT_EQ(Display(keyboard), "pres");
        keyboard.findChild<QLineEdit*>("lineEdit")->setText("typed");
        EXPECT_EQ(keyboard.m_strBuffer, "typed") << "the display edited directly is the buffer";
        // Return in the display acts like the Enter key and writes the buffer to the target.
        QTest::keyClick(keyboard.findChild<QLineEdit*>("lineEdit"), Qt::Key_Return);
        EXPECT_EQ(target.text(), "typed");
    }
}

// The keys are pressed with a finger: each fills its grid cell and carries the
// form's font, also inside an opener whose own style sheet styles buttons (the
// access-code dialog is the keyboard's usual parent).
TEST(Keyboard, KeysFillTheirCellsAtTheFormsFontWhateverTheOpener)
{
    // The unique_ptr is declared after the opener, so it is destroyed first and the keyboard
    // leaves its parent. If the opener went first, it would delete the keyboard as its child, and
    // the unique_ptr would then delete it a second time.
    CDialog_password opener(nullptr);
    std::unique_ptr<Keyboard> inOpener(new Keyboard(&opener));
    inOpener->setGeometry(72, 150, 880, 402);
    std::unique_ptr<Keyboard> alone(new Keyboard);
    for (Keyboard* keyboard : {inOpener.get(), alone.get()}) {
        keyboard->show();
        // Waiting until the window is exposed lets the layout run, so the key geometries are final
        // before they are measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(keyboard));
        const int formPoints = keyboard->font().pointSize();
        ASSERT_EQ(formPoints, 15);
        auto* grid = keyboard->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        ASSERT_NE(grid, nullptr);
        int keys = 0;
        for (int i = 0; i < grid->count(); ++i) {
            auto* key = qobject_cast<QPushButton*>(grid->itemAt(i)->widget());
            ASSERT_NE(key, nullptr);
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            // A key that spans several rows or columns is compared with the union of its first and
            // last cells. For a 1×1 key this is just its own cell.
            const QRect cell = grid->cellRect(row, column).united(grid->cellRect(row + rows - 1, column + columns - 1));
            EXPECT_EQ(key->geometry(), cell) << key->objectName().toStdString();
            EXPECT_GE(key->height(), 50) << key->objectName().toStdString();
            // QFontInfo reports the font actually resolved. A size forced by the opener's style
            // sheet would therefore show up here, even if the key's font were set to the form's
            // size.
            EXPECT_EQ(QFontInfo(key->font()).pointSize(), formPoints) << key->objectName().toStdString();
            ++keys;
        }
        // Every item in the grid must be a QPushButton. BACK, CLEAR and CANCEL are not counted
        // among the grid's items, so they are checked by name afterwards.
        EXPECT_EQ(keys, 36 + 4) << "character keys, Space, Enter, Shift, Char";
        for (const char* name : {"backButton", "clear", "cancel"})
            EXPECT_EQ(QFontInfo(Key(*keyboard, name)->font()).pointSize(), formPoints) << name;
        EXPECT_EQ(QFontInfo(keyboard->findChild<QLineEdit*>("lineEdit")->font()).pointSize(), formPoints);
        keyboard->hide();
    }
}

// ---- numeric pad -------------------------------------------------------------

struct NumpadCase {
    const char* field;
    // The key names are clicked in order, and the case expects its last key to close the pad.
    std::vector<const char*> keys;   // the last one ends the pad
    const char* final;
    // This lists every textChanged value except the last. The last one is the final write, which
    // is already checked against final.
    std::vector<const char*> passedThrough;   // texts the field showed before the final one
};

TEST(NumericPad, EntryRules)
{
    const NumpadCase cases[] = {
        // The first key replaces the old value (or the "0" an empty field
        // shows); the keys after it append.
        {"30", {"Button5", "enterButton"}, "5", {}},
        {"10", {"Button1", "Button5", "enterButton"}, "15", {}},
        {"30", {"clear", "Button5", "enterButton"}, "5", {}},
        {"", {"Button5", "enterButton"}, "5", {}},
        {"30", {"clear", "enterButton"}, "0", {"01"}},
        // BACK edits the old value.
        {"30", {"backButton", "Button5", "enterButton"}, "35", {}},
        {"3", {"backButton", "backButton", "enterButton"}, "", {"01"}},
        {"", {"Button_m", "Button5", "enterButton"}, "-5", {"1"}},
        {"", {"clear", "backButton", "Button_m", "Button5", "enterButton"}, "-5", {"1"}},
        {"", {"ButtonDot", "Button_p", "Button9", "enterButton"}, ".+9", {"1"}},
        {"30", {"Button5", "cancel"}, "30", {}},
        {"30", {"enterButton"}, "30", {}},
    };
    for (const NumpadCase& c : cases) {
        QLineEdit field;
        field.setText(QString::fromLatin1(c.field));
        QStringList shown;
        // This records each text the field takes, so that writes made along the way can be
        // compared, not only the end result.
        QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& t) { shown << t; });
        numkeyDialog pad;
        EXPECT_EQ(pad.m_strBuffer, "0");
        pad.setLineEdit(&field);
        // Unlike the keyboard, the pad loads the field's text into its buffer, and an empty field
        // becomes "0".
        EXPECT_EQ(pad.m_strBuffer, c.field[0] ? QString::fromLatin1(c.field) : QStringLiteral("0"));
        for (const char* name : c.keys)
            Key(pad, name)->click();
        EXPECT_EQ(field.text(), QString::fromLatin1(c.final)) << c.field;
        QStringList expected;
        for (const char* t : c.passedThrough)
            expected << QString::fromLatin1(t);
        // The last recorded change is dropped because it is the final value already checked above.
        // When the field never changed, for example when Enter writes back "30" unchanged, the
        // list stays empty.
        if (!shown.isEmpty())
            shown.removeLast();
        EXPECT_EQ(shown, expected) << c.field;
    }
}

// The pad opens clear of the field it edits and of the caption that names
// it, wherever the field lies on the screen.
TEST(NumericPad, OpensBesideTheFieldAndItsCaption)
{
    // Each case places a caption and the field that belongs to it on a 1024×600 screen.
    struct Case {
        QRect caption;
        QRect field;
    };
    const Case cases[] = {
        {{40, 40, 260, 50}, {310, 40, 150, 50}},     // top row, caption on the left
        {{40, 280, 260, 50}, {310, 280, 150, 50}},   // middle of the screen
        {{40, 500, 260, 50}, {310, 500, 150, 50}},   // bottom row
        {{600, 230, 300, 40}, {600, 275, 300, 50}},  // caption above the field
        {{700, 280, 150, 50}, {860, 280, 150, 50}},  // right edge
    };
    for (const Case& c : cases) {
        QWidget screen;
        screen.setGeometry(0, 0, 1024, 600);
        QLabel caption(QStringLiteral("Top Offset :"), &screen);
        caption.setGeometry(c.caption);
        QLabel other(QStringLiteral("(0~200)"), &screen);
        // A second label sits 200 pixels to the right of the field. Only the caption and the field
        // are checked for overlap with the pad.
        other.setGeometry(c.field.right() + 200, c.field.top(), 10, 10);
        QLineEdit field(&screen);
        field.setGeometry(c.field);
        screen.show();
        numkeyDialog pad(&screen);
        pad.setLineEdit(&field);
        pad.show();
        // The screen is placed at 0,0, so the pad's position is compared with the caption's and
        // the field's rectangles mapped to global coordinates.
        const QRect at(pad.pos(), pad.size());
        const QRect room(0, 0, 1024, 600);
        SCOPED_TRACE(QStringLiteral("field at %1,%2; pad at %3,%4")
                         .arg(c.field.x()).arg(c.field.y()).arg(at.x()).arg(at.y()).toStdString());
        EXPECT_FALSE(at.intersects(QRect(caption.mapToGlobal(QPoint()), caption.size())));
        EXPECT_FALSE(at.intersects(QRect(field.mapToGlobal(QPoint()), field.size())));
        // The pad must lie entirely inside the 1024×600 screen.
        EXPECT_TRUE(room.contains(at));
    }
}

TEST(NumericPad, ReturnInTheDisplayWritesTheBufferWithoutDefaults)
{
    QLineEdit field;
    numkeyDialog pad;
    pad.setLineEdit(&field);
    QStringList shown;
    QObject::connect(&field, &QLineEdit::textChanged, [&](const QString& t) { shown << t; });
    QTest::keyClick(pad.findChild<QLineEdit*>("lineEdit"), Qt::Key_Return);
    // The field starts empty, so the buffer holds "0". Return writes exactly that text, in a
    // single change.
    EXPECT_EQ(shown, QStringList({"0"}));
}

// ---- access-code dialog --------------------------------------------------------

// Types `code` on the keyboard the dialog opens for its field, then presses OK.
void EnterCode(CDialog_password& dialog, const QString& code, bool ok = true)
{
    // The handler is registered before the tap, because tapping the field is what opens the
    // keyboard.
    OnModal<Keyboard>([code](Keyboard* keyboard) {
        keyboard->KeyboardSetText(code);
        keyboard->findChild<QPushButton*>("enterButton")->click();
    });
    QTest::mouseClick(dialog.findChild<vorelLineEdit*>("edt_pwd"), Qt::LeftButton);
    // When ok is false the dialog is closed with Cancel, after the keyboard has already filled the
    // field.
    dialog.findChild<QPushButton*>(ok ? "btnOk" : "btnCancel")->click();
}

TEST(PasswordDialog, CodesGrantTheirScreensAndNothingElseMatches)
{
    struct Case {
        const char* code;
        bool dev;
        int service;
    };
    const Case cases[] = {
        {"7391", true, SERVICE_MENU_NONE},  {"58204", false, SERVICE_MENU_SENSOR},
        {"0416", false, SERVICE_MENU_QA},   {"416", false, SERVICE_MENU_NONE},
        {"7391 ", false, SERVICE_MENU_NONE}, {"73911", false, SERVICE_MENU_NONE},
        {"", false, SERVICE_MENU_NONE},
    };
    for (const Case& c : cases) {
        // Both globals are reset before every case, because the dialog only sets them. A code
        // granted in an earlier case would otherwise still be set here.
        g_devmenu_show = false;
        g_iServiceMenu_show = SERVICE_MENU_NONE;
        CDialog_password dialog;
        EnterCode(dialog, QString::fromLatin1(c.code));
        EXPECT_EQ(g_devmenu_show, c.dev) << "'" << c.code << "'";
        EXPECT_EQ(g_iServiceMenu_show, c.service) << "'" << c.code << "'";
    }
    // After all cases, UnexpectedModals must be empty; its entries are joined into the failure
    // message.
    EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
}

TEST(PasswordDialog, OnlyTheCodeFromTheKeyboardCountsAndCancelLeavesTheGlobals)
{
    g_devmenu_show = false;
    g_iServiceMenu_show = SERVICE_MENU_NONE;
    {
        CDialog_password dialog;
        // Text put into the field directly, without the keyboard, grants nothing when OK is
        // pressed.
        dialog.findChild<vorelLineEdit*>("edt_pwd")->setText("7391");
        dialog.findChild<QPushButton*>("btnOk")->click();
        EXPECT_FALSE(g_devmenu_show) << "typed around the keyboard";
    }
    {
        CDialog_password dialog;
        // Cancel grants nothing, yet m_strPassword still holds the code the keyboard wrote.
        EnterCode(dialog, "58204", false);
        EXPECT_EQ(g_iServiceMenu_show, SERVICE_MENU_NONE);
        EXPECT_EQ(dialog.m_strPassword, "58204");
    }
    {
        // A cancelled keyboard keeps the field's earlier code.
        CDialog_password dialog;
        EnterCode(dialog, "0416", false);
        OnModal<Keyboard>([](Keyboard* keyboard) {
            keyboard->KeyboardSetText("9999");
            keyboard->findChild<QPushButton*>("cancel")->click();
        });
        // The second keyboard is cancelled, so the field keeps the code from the first one, and OK
        // grants that code's screen.
        QTest::mouseClick(dialog.findChild<vorelLineEdit*>("edt_pwd"), Qt::LeftButton);
        dialog.findChild<QPushButton*>("btnOk")->click();
        EXPECT_EQ(g_iServiceMenu_show, SERVICE_MENU_QA);
    }
}

TEST(PasswordDialog, TheCodeIsMaskedInTheFieldAndOnTheKeyboard)
{
    CDialog_password dialog;
    auto* field = dialog.findChild<vorelLineEdit*>("edt_pwd");
    QString typed;
    OnModal<Keyboard>([&typed](Keyboard* keyboard) {
        keyboard->KeyboardSetText("7391");
        // This is read while the keyboard is open for the code field, so the display shows the
        // masked form of the text.
        typed = keyboard->findChild<QLineEdit*>("lineEdit")->displayText();
        keyboard->findChild<QPushButton*>("enterButton")->click();
    });
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(field->text(), "7391");
    EXPECT_FALSE(field->displayText().contains("7391")) << "shown masked";
    // The mask keeps one character for each of the four typed.
    EXPECT_EQ(typed.size(), 4);
    EXPECT_FALSE(typed.contains("7391")) << "masked while typed";

    // The keyboard of a plain field shows what is typed.
    QLineEdit plain;
    Keyboard keyboard;
    keyboard.setLineEdit(&plain);
    keyboard.KeyboardSetText("abc");
    // A keyboard opened for a field that is not masked shows the typed text as it is.
    EXPECT_EQ(keyboard.findChild<QLineEdit*>("lineEdit")->displayText(), "abc");
}

// ---- small widgets --------------------------------------------------------------

TEST(VorelLineEdit, APressOnlyReportsTheTap)
{
    vorelLineEdit edit;
    edit.resize(200, 30);
    edit.setText("abcdef");
    edit.setCursorPosition(2);
    QSignalSpy taps(&edit, &vorelLineEdit::clicked);
    // The taps land near the right end and near the left end of the text. Neither moves the cursor
    // from position 2, and neither selects anything.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(190, 15));
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(5, 15));
    EXPECT_EQ(taps.count(), 2);
    EXPECT_EQ(edit.text(), "abcdef");
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_FALSE(edit.hasSelectedText());
}

int VisibleChoices(vorelRadiobtDialog& dialog)
{
    int shown = 0;
    // isVisibleTo is relative to the dialog, which is never shown. isVisible would report every
    // button as hidden.
    for (QRadioButton* radio : dialog.m_pRadio)
        shown += radio->isVisibleTo(&dialog) ? 1 : 0;
    return shown;
}

TEST(RadioChooser, ShowsAtMostFiveAndNeverMoreThanTheListHolds)
{
    const QStringList qualities = {"High", "Medium", "Low", "Draft"};
    const QStringList seven = {"a", "b", "c", "d", "e", "f", "g"};
    struct Case {
        QStringList items;
        int count;
        int shown;
    };
    // The number of visible choices is the smallest of count, the list's size and five, and never
    // below zero. For example, qualities with a count of 7 shows 4, and seven with a count of 7
    // shows 5.
    const Case cases[] = {{qualities, 4, 4}, {seven, 7, 5}, {qualities, 0, 0}, {qualities, -1, 0},
                          {qualities, 2, 2}, {qualities, 7, 4}, {QStringList(), 3, 0}};
    for (const Case& c : cases) {
        vorelRadiobtDialog dialog;
        dialog.setButtonItem(c.items, c.count);
        EXPECT_EQ(VisibleChoices(dialog), c.shown) << c.items.size() << " items, count " << c.count;
    }
    vorelRadiobtDialog dialog;
    dialog.setButtonItem(qualities, 4);
    // The fourth button carries the list's fourth item as its text.
    EXPECT_EQ(dialog.m_pRadio[3]->text(), "Draft");
    dialog.setButtonItem(seven, 2);
    // The second call shows only 2 choices, and the two left over from the first call are hidden.
    EXPECT_EQ(VisibleChoices(dialog), 2) << "a second call hides the earlier choices";
}

TEST(RadioChooser, TheChoiceIsKeptInRangeAndReadAfterClose)
{
    vorelRadiobtDialog dialog;
    // Before any items are set, the checked item is 0.
    EXPECT_EQ(dialog.getCheckedItem(), 0);
    dialog.setButtonItem({"High", "Medium", "Low", "Draft"}, 4);
    dialog.setCheckedItem(2);
    // Both 5, which is past the four items, and -1 are ignored, so item 2 stays checked.
    for (int bad : {5, -1}) {
        dialog.setCheckedItem(bad);
        EXPECT_EQ(dialog.getCheckedItem(), 2);
        EXPECT_TRUE(dialog.m_pRadio[2]->isChecked());
    }
    // Closing untouched returns the set item; a click changes it.
    OnModal<vorelRadiobtDialog>([](vorelRadiobtDialog* d) { d->m_pBtnClose->click(); });
    // exec runs the handler registered just above, which closes the dialog straight away.
    dialog.exec();
    EXPECT_EQ(dialog.getCheckedItem(), 2);
    OnModal<vorelRadiobtDialog>([](vorelRadiobtDialog* d) {
        d->m_pRadio[3]->click();
        EXPECT_TRUE(d->isVisible()) << "choosing does not close";
        d->m_pBtnClose->click();
    });
    // Closing through m_pBtnClose ends exec as Rejected, yet the choice made by the click is kept.
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.getCheckedItem(), 3);
}

// ---- picture label ---------------------------------------------------------------

QImage Render(CImgLabel& label)
{
    // The label is rendered onto a white image, so any pixel the label does not paint stays white.
    QImage out(label.size(), QImage::Format_ARGB32);
    out.fill(Qt::white);
    label.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

// Bounding box of the pixels that are `colour`.
QRect Extent(const QImage& image, QRgb colour)
{
    // The box starts as a null QRect, and uniting it with the first match yields that pixel alone.
    // Alpha is masked off before pixels are compared.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(PictureLabel, WithoutAFileOnlyAFrameAndAPictureScaledIntoTheBoxAndCentred)
{
    CImgLabel label;
    label.resize(300, 200);
    // The label's text is set, yet the checks below find only black frame pixels and untouched
    // white inside.
    label.setText("not painted");
    const QImage frame = Render(label);
    const QRect drawn = Extent(frame, qRgb(0, 0, 0));
    // The black pixels span the whole 300×200 label, as the frame runs along every edge.
    EXPECT_EQ(drawn, QRect(0, 0, 300, 200)) << "the one-pixel frame along the border";
    EXPECT_EQ(frame.pixel(150, 100) & 0xFFFFFF, 0xFFFFFFu) << "inside is untouched";

    // Pictures are named by their path on the printer.
    const QString dir = QStringLiteral("/home/root/download");
    // The files are written through tavo::path, while the label is given the plain path.
    QDir().mkpath(tavo::path(dir));
    QImage square(1000, 1000, QImage::Format_RGB32);
    square.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(square.save(tavo::path(dir + "/square.png")));
    label.setImageFile(dir + "/square.png");
    // The 1000×1000 square is drawn 115×115 and centred in 300×200. That puts it at x (300-115)/2
    // = 92 and y (200-115)/2 = 42.
    EXPECT_EQ(Extent(Render(label), qRgb(255, 0, 0)), QRect((300 - 115) / 2, (200 - 115) / 2, 115, 115));

    QImage wide(868, 115, QImage::Format_RGB32);   // scaled to 217 x 28
    wide.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(wide.save(tavo::path(dir + "/wide.png")));
    // The scaled width of 217 exceeds the label's 200, so the picture starts at x 0 instead of
    // being centred horizontally.
    label.resize(200, 100);   // smaller than the box in width: drawn from x 0
    label.setImageFile(dir + "/wide.png");
    const QRect blue = Extent(Render(label), qRgb(0, 0, 255));
    EXPECT_EQ(blue.left(), 0);
    EXPECT_EQ(blue.width(), 200) << "clipped at the label's edge";
    // It is still centred vertically: (100-28)/2 = 36.
    EXPECT_EQ(blue.top(), (100 - 28) / 2);

    label.setImageFile(dir + "/missing.png");
    const QImage nothing = Render(label);
    // After a missing file has been set, not even the frame is drawn, unlike the label that never
    // had a file set.
    EXPECT_TRUE(Extent(nothing, qRgb(0, 0, 0)).isNull()) << "no frame either";
}

}  // namespace
