// Every screen of appUkt, opened by the buttons an operator presses (the
// ones the screenshot script clicks), on a 1024 x 600 display: each caption
// fits its widget and each control's hit area is at least 40 x 40
// (screen_check.h).
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include "classic_screen_fixture.h"
#include "log_lines.h"
#include "screen_walk.h"

namespace {

using ClassicScreensFit = ClassicTabs;

TEST_F(ClassicScreensFit, EveryTabAndEveryScreenTheyOpen)
{
    CLogLines log;
    CScreenWalk walk;
    auto* tabs = m_pScreen->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    walk.CheckTabs(QStringLiteral("classic screen"), tabs);
    tabs->setCurrentIndex(0);
    walk.VisitButton(QStringLiteral("classic menu"), m_pScreen, "btnMenu", [&](QWidget* menu) {
        walk.VisitButton(QStringLiteral("classic alignment"), menu, "btnHeadAlign");
        walk.VisitButton(QStringLiteral("classic margins"), menu, "btnPrintingPosition");
        walk.VisitButton(QStringLiteral("classic printer settings"), menu, "btnSystemTimeSettings", [&](QWidget* d) {
            walk.CheckTabs(QStringLiteral("classic printer settings"),
                           d->findChild<QTabWidget*>(QStringLiteral("tabWidget")));
        });
        walk.VisitButton(QStringLiteral("classic network settings"), menu, "btnNetworkSetting");
        walk.VisitButton(QStringLiteral("classic special speed"), menu, "btnSpecial");
        walk.VisitButton(QStringLiteral("classic upgrade without a stick"), menu, "btnFWUpgrade");
    });
    tabs->setCurrentIndex(1);
    walk.VisitButton(QStringLiteral("classic file explorer"), m_pScreen, "BtnLoadImage");
    tabs->setCurrentIndex(5);
    walk.VisitButton(QStringLiteral("classic time"), m_pScreen, "btnTimeSettings");
    // The hidden corner: ten presses at the top left, the code, its keyboard.
    walk.Visit(
        QStringLiteral("classic access code"),
        [&] {
            for (int i = 0; i < 10; ++i)
                QTest::mouseClick(m_pScreen, Qt::LeftButton, Qt::NoModifier, QPoint(40, 20));
        },
        [&](QWidget* code) {
            walk.Visit(QStringLiteral("classic keyboard"), [code] {
                QTest::mouseClick(code->findChild<QWidget*>(QStringLiteral("edt_pwd")), Qt::LeftButton);
            });
        });
    EXPECT_TRUE(walk.m_Faults.isEmpty()) << walk.m_Faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(walk.m_Visited.size(), 20);
    // Every slot a form connects by name finds its signal, on every screen
    // (the explorer's form has no preview switch).
    EXPECT_EQ(log.CountContaining(QStringLiteral("No matching signal")), 0)
        << log.Lines().filter(QStringLiteral("No matching signal")).join(QLatin1Char('\n')).toStdString();
}

}  // namespace
