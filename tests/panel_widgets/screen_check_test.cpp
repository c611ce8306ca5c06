// The screen check the screen tests and the screenshot programs run: what it
// reports on small windows built to fail it, and what it leaves alone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>

#include "screen_check.h"

namespace {

// The faults of `window` that name `object` and hold `kind`.
QStringList FaultsOf(QWidget& window, const char* object, const char* kind = "")
{
    // The window is shown before the check, so the only invisible widgets are the ones a test
    // hides on purpose, like "hidden" below. Each call runs the whole check again over the window.
    window.show();
    QStringList out;
    for (const QString& f : ScreenFaults({&window})) {
        // A fault names its widget as the end of a path followed by a colon. Matching "/name:"
        // keeps "row" from collecting the faults of "row2" and "wrapped" from collecting those of
        // "wrappedRoom". An empty `kind` is contained in every string, so the default keeps all of
        // the widget's faults.
        if (f.contains(QStringLiteral("/%1:").arg(QString::fromLatin1(object))) && f.contains(QString::fromLatin1(kind)))
            out << f;
    }
    return out;
}

template <typename T>
T* Place(QWidget& window, const char* object, int x, int y, int w, int h)
{
    // The window is the parent, so each placed widget is deleted with it and no test has to free
    // anything.
    auto* widget = new T(&window);
    widget->setObjectName(QString::fromLatin1(object));
    widget->setGeometry(x, y, w, h);
    return widget;
}

TEST(ScreenCheck, CaptionsThatDoNotFitAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    // "Maintenance" cannot fit in a label 60 px wide, while the same word fits the 300 px "wide"
    // label. "low" has the width but fails on its 8 px height alone.
    Place<QLabel>(window, "narrow", 10, 10, 60, 30)->setText(QStringLiteral("Maintenance"));
    Place<QLabel>(window, "wide", 10, 50, 300, 30)->setText(QStringLiteral("Maintenance"));
    Place<QLabel>(window, "low", 10, 90, 300, 8)->setText(QStringLiteral("Maintenance"));
    // Word wrap does not rescue this long sentence at 120 x 30, because it needs more lines than
    // 30 px hold. "wrappedRoom" gives the same text 200 px and must pass.
    auto* wrapped = Place<QLabel>(window, "wrapped", 10, 130, 120, 30);
    wrapped->setWordWrap(true);
    wrapped->setText(QStringLiteral("Do Not turn off printer. Please wait for rebooting."));
    auto* wrappedRoom = Place<QLabel>(window, "wrappedRoom", 10, 170, 120, 200);
    wrappedRoom->setWordWrap(true);
    wrappedRoom->setText(QStringLiteral("Do Not turn off printer. Please wait for rebooting."));
    // Rich text is measured as it is drawn: a bold line and a plain line, inside 50 x 40.
    Place<QLabel>(window, "rich", 400, 10, 50, 40)->setText(QStringLiteral("<b>LEFT</b><br>Margin"));
    Place<QPushButton>(window, "button", 400, 60, 60, 50)->setText(QStringLiteral("Print Copies"));
    Place<QCheckBox>(window, "check", 400, 120, 60, 50)->setText(QStringLiteral("Unidirectional"));
    auto* combo = Place<QComboBox>(window, "combo", 400, 180, 120, 50);
    combo->addItems({QStringLiteral("Low"), QStringLiteral("Premium Gloss Synthetic PP")});
    Place<QGroupBox>(window, "group", 600, 10, 80, 100)->setTitle(QStringLiteral("Maintenance and Service"));
    Place<QLineEdit>(window, "field", 600, 200, 60, 50)->setText(QStringLiteral("192.168.100.200"));
    // A 200 x 100 picture in a 100 x 100 label is a fault, and the fault states the picture's
    // size.
    QPixmap picture(200, 100);
    picture.fill(Qt::red);
    Place<QLabel>(window, "picture", 600, 300, 100, 100)->setPixmap(picture);
    // This label is 10 x 10 and would fail if it were checked; hiding it must keep it out of the
    // report.
    Place<QLabel>(window, "hidden", 600, 450, 10, 10)->setText(QStringLiteral("Maintenance"));
    window.findChild<QLabel*>(QStringLiteral("hidden"))->hide();

    // Each failing widget must yield exactly one caption fault, not one per line of text or one
    // per combo item.
    for (const char* object : {"narrow", "low", "wrapped", "rich", "button", "check", "combo", "group", "field"}) {
        const QStringList faults = FaultsOf(window, object, "caption");
        EXPECT_EQ(faults.size(), 1) << object << " " << faults.join(QLatin1Char('|')).toStdString();
    }
    // For a combo box, the fault quotes the item that does not fit: the long one, not "Low".
    EXPECT_EQ(FaultsOf(window, "combo", "Premium Gloss").size(), 1);
    EXPECT_EQ(FaultsOf(window, "picture", "picture 200x100").size(), 1);
    // The same texts given room, or hidden, bring no fault of any kind, not even a hit-area one.
    for (const char* object : {"wide", "wrappedRoom", "hidden"})
        EXPECT_TRUE(FaultsOf(window, object).isEmpty()) << object << FaultsOf(window, object).join('|').toStdString();
}

TEST(ScreenCheck, ControlsSmallerThanAFingerAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    // At 25 px this button is under the 40 px a finger needs. "fine" is exactly 40 px high and
    // passes, so 40 itself is enough.
    Place<QPushButton>(window, "small", 10, 10, 80, 25)->setText(QStringLiteral("OK"));
    Place<QPushButton>(window, "fine", 10, 50, 80, 40)->setText(QStringLiteral("OK"));
    // A check box is hit on its indicator and its text, not on its whole box.
    Place<QCheckBox>(window, "check", 10, 100, 200, 60)->setText(QStringLiteral("Photo Mode"));
    // The combo box at 30 px and the line edit at 28 px are both under 40 px high.
    Place<QComboBox>(window, "combo", 10, 170, 200, 30)->addItem(QStringLiteral("Best"));
    Place<QLineEdit>(window, "field", 10, 210, 200, 28);
    // At 20 px this field would fail if it took presses, but being read-only keeps it out of the
    // hit-area check.
    auto* shown = Place<QLineEdit>(window, "shown", 10, 250, 200, 20);
    shown->setReadOnly(true);

    // The loop uses ASSERT, so the test stops at the first control without exactly one hit-area
    // fault; that keeps the counts below from being read after a wrong one.
    for (const char* object : {"small", "check", "combo", "field"}) {
        const QStringList faults = FaultsOf(window, object, "hit area");
        ASSERT_EQ(faults.size(), 1) << object << " " << FaultsOf(window, object).join(QLatin1Char('|')).toStdString();
    }
    // Exactly one fault in all: these controls have room for their captions, so only the hit area
    // is reported.
    EXPECT_EQ(FaultsOf(window, "small").size(), 1);
    EXPECT_EQ(FaultsOf(window, "check").size(), 1);
    EXPECT_EQ(FaultsOf(window, "field").size(), 1);
    // The fault states the control's size as width x height.
    EXPECT_EQ(FaultsOf(window, "small", "80x25").size(), 1);
    // A field that only shows a value is not pressed.
    for (const char* object : {"fine", "shown"})
        EXPECT_TRUE(FaultsOf(window, object).isEmpty()) << object;
}

TEST(ScreenCheck, WidgetsCutByTheirParentOrTheScreenAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    auto* box = Place<QWidget>(window, "box", 100, 100, 200, 100);
    auto* out = new QLabel(QStringLiteral("Near"), box);
    out->setObjectName(QStringLiteral("out"));
    // The label starts 30 px left of its parent's edge, so part of it is never drawn. "in" lies
    // wholly inside the 200 x 100 box.
    out->setGeometry(-30, 10, 80, 30);
    auto* in = new QLabel(QStringLiteral("Near"), box);
    in->setObjectName(QStringLiteral("in"));
    in->setGeometry(10, 50, 80, 30);

    const QStringList faults = FaultsOf(window, "out");
    ASSERT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults[0].contains(QStringLiteral("cut by its parent"))) << faults[0].toStdString();
    EXPECT_TRUE(FaultsOf(window, "in").isEmpty());

    QWidget tooWide;
    tooWide.setObjectName(QStringLiteral("tooWide"));
    // Placed at x 100, a window 1024 px wide ends at x 1124, past the right edge of the 1024 px
    // screen. A single fault is expected because the window has no children.
    tooWide.setGeometry(100, 0, 1024, 600);
    tooWide.show();
    const QStringList windowFaults = ScreenFaults({&tooWide});
    ASSERT_EQ(windowFaults.size(), 1);
    EXPECT_TRUE(windowFaults[0].contains(QStringLiteral("past the 1024x600 screen"))) << windowFaults[0].toStdString();
}

// A list whose rows are `height` px high.
class CRowsOf : public QStyledItemDelegate
{
public:
    // Only the row height is replaced; the parent makes the combo box own the delegate.
    CRowsOf(int height, QObject* parent) : QStyledItemDelegate(parent), m_iHeight(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width still comes from the base delegate, so the text keeps its own width.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_iHeight);
    }

private:
    int m_iHeight;
};

TEST(ScreenCheck, DropDownRowsLowerThanAFingerAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    struct Case {
        const char* object;
        int rowHeight;   // 0: the list's own rows
        bool fault;
    };
    // The style's own rows and 33 px rows are expected to fail, while 40 and 48 px pass, so the
    // bound lies at 40 px as for other hit areas.
    const Case cases[] = {{"own", 0, true}, {"low", 33, true}, {"touch", 40, false}, {"tall", 48, false}};
    int y = 10;
    for (const Case& c : cases) {
        // The combo boxes are 50 px high and 60 px apart, so no two of them overlap and overlap
        // faults cannot mix into the row counts.
        auto* combo = Place<QComboBox>(window, c.object, 10, y, 200, 50);
        combo->addItems({QStringLiteral("Best"), QStringLiteral("Draft")});
        if (c.rowHeight > 0)
            combo->setItemDelegate(new CRowsOf(c.rowHeight, combo));
        y += 60;
    }
    for (const Case& c : cases) {
        const QStringList faults = FaultsOf(window, c.object, "drop-down rows");
        EXPECT_EQ(faults.size(), c.fault ? 1 : 0) << c.object << " " << faults.join('|').toStdString();
    }
    // The fault states the row height that was found.
    EXPECT_EQ(FaultsOf(window, "low", "rows 33 px").size(), 1);
}

TEST(ScreenCheck, ControlsWhoseHitAreasOverlapAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    Place<QPushButton>(window, "first", 10, 10, 100, 50)->setText(QStringLiteral("A"));
    // "first" spans x 10 to 110 and y 10 to 60, and "over" spans x 90 to 190 and y 40 to 90. They
    // share a 20 x 20 square.
    Place<QPushButton>(window, "over", 90, 40, 100, 50)->setText(QStringLiteral("B"));
    Place<QPushButton>(window, "apart", 300, 10, 100, 50)->setText(QStringLiteral("C"));
    // A radio row as wide as its window is hit on its indicator and text:
    // a button at its far end meets nothing; one over its text does.
    Place<QRadioButton>(window, "row", 10, 100, 500, 50)->setText(QStringLiteral("Draft"));
    // This button lies inside the radio row's box, x 400 to 500, but far past its indicator and
    // its short text.
    Place<QPushButton>(window, "beside", 400, 100, 100, 50)->setText(QStringLiteral("Close"));
    Place<QRadioButton>(window, "row2", 10, 200, 500, 50)->setText(QStringLiteral("Draft"));
    // Here the button starts at x 30 on the second row, over the text "Draft".
    Place<QPushButton>(window, "onText", 30, 205, 100, 40)->setText(QStringLiteral("Close"));
    // A disabled or hidden control takes no press.
    Place<QPushButton>(window, "hiddenOver", 320, 20, 100, 50)->hide();

    // The pair is reported once, under "over" and naming "first", which is why "first" is listed
    // below as having no overlap fault.
    EXPECT_EQ(FaultsOf(window, "over", "overlaps that of first").size(), 1);
    EXPECT_EQ(FaultsOf(window, "onText", "overlaps that of row2").size(), 1);
    // "apart" would share x 320 to 400 and y 20 to 60 with "hiddenOver" if a hidden button
    // counted.
    for (const char* object : {"first", "apart", "row", "beside"})
        EXPECT_TRUE(FaultsOf(window, object, "overlaps").isEmpty()) << object;
}

TEST(ScreenCheck, TextsLeftInEnglishAreReported)
{
    // The same screen in English and in another language, as ScreenTexts
    // reads them: path (with item number) and text.
    const auto screen = [](const QMap<QString, QString>& texts) { return texts; };
    // A combo box item carries its number after "#" in the path, as ScreenTexts writes it.
    const QMap<QString, QString> english = screen({
        {QStringLiteral("dialog_main_ukt/tab_3/strMedia"), QStringLiteral("Sensor")},
        {QStringLiteral("dialog_main_ukt/tab_3/strMediaType"), QStringLiteral("Media Type")},
        {QStringLiteral("dialog_main_ukt/tab_3/label_4"), QStringLiteral("mm")},
        {QStringLiteral("dialog_main_ukt/tab_5/strPowerSaving_2"), QStringLiteral("min")},
        {QStringLiteral("dialog_main_ukt/tab_3/cmbPaperWidth#0"), QStringLiteral("50.8 mm")},
        {QStringLiteral("dialog_main_ukt/tab_5/strPrinterSn_2"), QStringLiteral("TV2400117")},
    });
    struct Case {
        int language;
        QMap<QString, QString> shown;
        QStringList untranslated;   // the objects reported
    };
    const std::vector<Case> cases = {
        // German: a caption left as it was is English; "Sensor" is German too.
        {3,
         screen({{QStringLiteral("dialog_main_ukt/tab_3/strMedia"), QStringLiteral("Sensor")},
                 {QStringLiteral("dialog_main_ukt/tab_3/strMediaType"), QStringLiteral("Media Type")},
                 {QStringLiteral("dialog_main_ukt/tab_3/label_4"), QStringLiteral("mm")},
                 {QStringLiteral("dialog_main_ukt/tab_5/strPowerSaving_2"), QStringLiteral("Minuten")}}),
         {QStringLiteral("strMediaType")}},
        // Korean: any word in Latin letters is English, changed or not; units
        // and data are not.
        {1,
         screen({{QStringLiteral("dialog_main_ukt/tab_3/strMedia"), QString::fromUtf8("센서")},
                 {QStringLiteral("dialog_main_ukt/tab_3/strMediaType"), QString::fromUtf8("Media 종류")},
                 {QStringLiteral("dialog_main_ukt/tab_3/cmbPaperWidth#0"), QStringLiteral("50.8 mm")},
                 {QStringLiteral("dialog_main_ukt/tab_5/strPowerSaving_2"), QStringLiteral("min")},
                 {QStringLiteral("dialog_main_ukt/tab_5/strPrinterSn_2"), QStringLiteral("TV2400117")}}),
         {QStringLiteral("strMediaType"), QStringLiteral("strPowerSaving_2")}},
    };
    for (const Case& c : cases) {
        // Each language's screen is held against the English one under the same paths.
        const QStringList faults = UntranslatedTexts(english, c.shown, c.language);
        QStringList objects;
        for (const QString& f : faults)
            objects << f.section(QLatin1Char(':'), 0, 0).section(QLatin1Char('/'), -1);
        // Each expected list follows the maps' key order, so tab_3 entries come before tab_5
        // entries.
        EXPECT_EQ(objects, c.untranslated) << "language " << c.language << ": " << faults.join('|').toStdString();
    }
}

TEST(ScreenCheck, ScreenTextsReadEveryCaptionAnOperatorSees)
{
    QWidget window;
    window.setObjectName(QStringLiteral("screen"));
    window.setGeometry(0, 0, 1024, 600);
    // The check reads the label as an operator sees it, with the bold tags removed; the "&" of the
    // button's mnemonic is dropped the same way.
    Place<QLabel>(window, "label", 10, 10, 200, 30)->setText(QStringLiteral("<b>Paper</b> Width"));
    Place<QPushButton>(window, "button", 10, 50, 200, 50)->setText(QStringLiteral("&Save"));
    auto* combo = Place<QComboBox>(window, "combo", 10, 110, 200, 50);
    combo->addItems({QStringLiteral("Best"), QStringLiteral("Draft")});
    Place<QLineEdit>(window, "field", 10, 170, 200, 50)->setText(QStringLiteral("4.0"));
    Place<QLabel>(window, "hidden", 10, 230, 200, 30)->setText(QStringLiteral("Hidden"));
    window.findChild<QLabel*>(QStringLiteral("hidden"))->hide();
    window.show();

    // Each key starts with the root window's class name, "QWidget", not its object name "screen".
    // Every combo box item gets its own "#index" entry, the field's value is read as a text, and
    // the hidden label is left out.
    const QMap<QString, QString> texts = ScreenTexts({&window});
    const QMap<QString, QString> expected = {
        {QStringLiteral("QWidget/label"), QStringLiteral("Paper Width")},
        {QStringLiteral("QWidget/button"), QStringLiteral("Save")},
        {QStringLiteral("QWidget/combo#0"), QStringLiteral("Best")},
        {QStringLiteral("QWidget/combo#1"), QStringLiteral("Draft")},
        {QStringLiteral("QWidget/field"), QStringLiteral("4.0")},
    };
    EXPECT_EQ(texts, expected);
}

}  // namespace
