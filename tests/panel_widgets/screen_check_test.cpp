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

#include "screen_check.h"

namespace {

// The faults of `window` that name `object` and hold `kind`.
QStringList FaultsOf(QWidget& window, const char* object, const char* kind = "")
{
    window.show();
    QStringList out;
    for (const QString& f : ScreenFaults({&window})) {
        if (f.contains(QStringLiteral("/%1:").arg(QString::fromLatin1(object))) && f.contains(QString::fromLatin1(kind)))
            out << f;
    }
    return out;
}

template <typename T>
T* Place(QWidget& window, const char* object, int x, int y, int w, int h)
{
    auto* widget = new T(&window);
    widget->setObjectName(QString::fromLatin1(object));
    widget->setGeometry(x, y, w, h);
    return widget;
}

TEST(ScreenCheck, CaptionsThatDoNotFitAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    Place<QLabel>(window, "narrow", 10, 10, 60, 30)->setText(QStringLiteral("Maintenance"));
    Place<QLabel>(window, "wide", 10, 50, 300, 30)->setText(QStringLiteral("Maintenance"));
    Place<QLabel>(window, "low", 10, 90, 300, 8)->setText(QStringLiteral("Maintenance"));
    auto* wrapped = Place<QLabel>(window, "wrapped", 10, 130, 120, 30);
    wrapped->setWordWrap(true);
    wrapped->setText(QStringLiteral("Do Not turn off printer. Please wait for rebooting."));
    auto* wrappedRoom = Place<QLabel>(window, "wrappedRoom", 10, 170, 120, 200);
    wrappedRoom->setWordWrap(true);
    wrappedRoom->setText(QStringLiteral("Do Not turn off printer. Please wait for rebooting."));
    Place<QLabel>(window, "rich", 400, 10, 50, 40)->setText(QStringLiteral("<b>LEFT</b><br>Margin"));
    Place<QPushButton>(window, "button", 400, 60, 60, 50)->setText(QStringLiteral("Print Copies"));
    Place<QCheckBox>(window, "check", 400, 120, 60, 50)->setText(QStringLiteral("Unidirectional"));
    auto* combo = Place<QComboBox>(window, "combo", 400, 180, 120, 50);
    combo->addItems({QStringLiteral("Low"), QStringLiteral("Premium Gloss Synthetic PP")});
    Place<QGroupBox>(window, "group", 600, 10, 80, 100)->setTitle(QStringLiteral("Maintenance and Service"));
    Place<QLineEdit>(window, "field", 600, 200, 60, 50)->setText(QStringLiteral("192.168.100.200"));
    QPixmap picture(200, 100);
    picture.fill(Qt::red);
    Place<QLabel>(window, "picture", 600, 300, 100, 100)->setPixmap(picture);
    Place<QLabel>(window, "hidden", 600, 450, 10, 10)->setText(QStringLiteral("Maintenance"));
    window.findChild<QLabel*>(QStringLiteral("hidden"))->hide();

    for (const char* object : {"narrow", "low", "wrapped", "rich", "button", "check", "combo", "group", "field"}) {
        const QStringList faults = FaultsOf(window, object, "caption");
        EXPECT_EQ(faults.size(), 1) << object << " " << faults.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(FaultsOf(window, "combo", "Premium Gloss").size(), 1);
    EXPECT_EQ(FaultsOf(window, "picture", "picture 200x100").size(), 1);
    for (const char* object : {"wide", "wrappedRoom", "hidden"})
        EXPECT_TRUE(FaultsOf(window, object).isEmpty()) << object << FaultsOf(window, object).join('|').toStdString();
}

TEST(ScreenCheck, ControlsSmallerThanAFingerAreReported)
{
    QWidget window;
    window.setGeometry(0, 0, 1024, 600);
    Place<QPushButton>(window, "small", 10, 10, 80, 25)->setText(QStringLiteral("OK"));
    Place<QPushButton>(window, "fine", 10, 50, 80, 40)->setText(QStringLiteral("OK"));
    // A check box is hit on its indicator and its text, not on its whole box.
    Place<QCheckBox>(window, "check", 10, 100, 200, 60)->setText(QStringLiteral("Photo Mode"));
    Place<QComboBox>(window, "combo", 10, 170, 200, 30)->addItem(QStringLiteral("Best"));
    Place<QLineEdit>(window, "field", 10, 210, 200, 28);
    auto* shown = Place<QLineEdit>(window, "shown", 10, 250, 200, 20);
    shown->setReadOnly(true);

    for (const char* object : {"small", "check", "combo", "field"}) {
        const QStringList faults = FaultsOf(window, object);
        ASSERT_EQ(faults.size(), 1) << object << " " << faults.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(faults[0].contains(QStringLiteral("hit area"))) << faults[0].toStdString();
    }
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
    tooWide.setGeometry(100, 0, 1024, 600);
    tooWide.show();
    const QStringList windowFaults = ScreenFaults({&tooWide});
    ASSERT_EQ(windowFaults.size(), 1);
    EXPECT_TRUE(windowFaults[0].contains(QStringLiteral("past the 1024x600 screen"))) << windowFaults[0].toStdString();
}

}  // namespace
