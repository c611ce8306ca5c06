// Every screen of appTavolin, opened by the buttons an operator presses
// (the ones the screenshot script clicks), on a 1024 x 600 display: each
// caption fits its widget and each control's hit area is at least 40 x 40
// (screen_check.h). The dialogs no screen opens are checked by the
// screenshot programs that draw them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

#include "dialog_main_ukt.h"
#include "cpaneltime.h"
#include "cuilanguage.h"
#include "log_lines.h"
#include "dialog_qal_vote.h"
#include "panel_editions.h"
#include "panel_screen_fixture.h"
#include "screen_walk.h"

namespace {

QString Report(const CScreenWalk& walk)
{
    return QStringLiteral("%1 screens, faults:\n").arg(walk.m_Visited.size()) + walk.m_Faults.join(QLatin1Char('\n'));
}

class StandardScreensFit : public PanelScreen
{
};

TEST_F(StandardScreensFit, EveryScreenTheMainScreenOpens)
{
    CLogLines log;
    CScreenWalk walk;
    walk.Check(QStringLiteral("main screen"));
    walk.VisitButton(QStringLiteral("system menu"), m_pScreen, "btnMenu", [&](QWidget* menu) {
        walk.VisitButton(QStringLiteral("printer settings"), menu, "btnSystemTimeSettings", [&](QWidget* d) {
            walk.CheckTabs(QStringLiteral("printer settings"), d->findChild<QTabWidget*>(QStringLiteral("tabWidget")));
        });
        walk.VisitButton(QStringLiteral("print position"), menu, "btnPrintingPosition");
        walk.VisitButton(QStringLiteral("special speed"), menu, "btnSpecial");
        walk.VisitButton(QStringLiteral("upgrade without a stick"), menu, "btnFWUpgrade");
        walk.VisitButton(QStringLiteral("network settings"), menu, "btnNetworkSetting");
    });
    walk.VisitButton(QStringLiteral("image print"), m_pScreen, "btImage", [&](QWidget* image) {
        walk.VisitButton(QStringLiteral("print quality"), image, "btQuality");
        walk.VisitButton(QStringLiteral("file explorer"), image, "BtnLoadImage");
        walk.VisitButton(QStringLiteral("factory test hub"), image, "btnQAVal", [&](QWidget* hub) {
            walk.VisitButton(QStringLiteral("serial number"), hub, "btSetSn");
            walk.VisitButton(QStringLiteral("QA parameters"), hub, "btQa");
            walk.VisitButton(QStringLiteral("live sensors"), hub, "btSensor");
            walk.VisitButton(QStringLiteral("interface test"), hub, "btInterface", [&](QWidget* test) {
                walk.VisitButton(QStringLiteral("Wi-Fi dialog"), test, "btWifi");
            });
        });
    });
    walk.VisitButton(QStringLiteral("demo menu"), m_pScreen, "btPharmacy", [&](QWidget* demo) {
        walk.VisitButton(QStringLiteral("pharmacy demo"), demo, "btnPharmacy");
        walk.VisitButton(QStringLiteral("price tag demo"), demo, "btnPriceTag");
    });
    // The hidden corner: ten presses, the access code, its keyboard.
    walk.Visit(
        QStringLiteral("access code"),
        [&] {
            for (int i = 0; i < 10; ++i)
                QTest::mouseClick(m_pScreen, Qt::LeftButton, Qt::NoModifier, QPoint(40, 560));
        },
        [&](QWidget* code) {
            walk.Visit(QStringLiteral("keyboard"), [code] {
                QTest::mouseClick(code->findChild<QWidget*>(QStringLiteral("edt_pwd")), Qt::LeftButton);
            });
        });
    EXPECT_TRUE(walk.m_Faults.isEmpty()) << Report(walk).toStdString();
    EXPECT_GE(walk.m_Visited.size(), 22);
    // Every slot a form connects by name finds its signal, on every screen.
    EXPECT_EQ(log.CountContaining(QStringLiteral("No matching signal")), 0);
}

// A main screen of another edition against the fake print server.
class EditionScreensFit : public ::testing::Test
{
protected:
    static constexpr int DIVISOR = 100;

    template <typename Screen>
    Screen* Start(int edition)
    {
        CPanelTime::SetDivisor(DIVISOR);
        g_AppConfig = settings_app();
        g_AppConfig.m_iVendor = edition;
        g_AppConfig.Settings_save();
        UnexpectedModals().clear();
        EXPECT_TRUE(m_Server.Listen());
        auto* screen = new Screen(nullptr);
        m_pMain = screen;
        screen->show();
        EXPECT_TRUE(m_Server.WaitForClient());
        EXPECT_TRUE(m_Server.WaitForFrames(CMD_GETSTATUS1, 1));
        return screen;
    }
    void TearDown() override
    {
        delete m_pMain;
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        g_AppConfig.Settings_save();
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }
    CFakePrintServer m_Server;
    QWidget* m_pMain = nullptr;
};

// The Orvenda edition's main screen: every tab, the explorer of its image
// tab, the firmware button without a stick.
using UktScreensFit = EditionScreensFit;

TEST_F(UktScreensFit, EveryTabAndWhatItOpens)
{
    auto* ukt = Start<dialog_main_ukt>(EDITION_ORVENDA);
    CScreenWalk walk;
    auto* tabs = ukt->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    walk.CheckTabs(QStringLiteral("Ukt screen"), tabs);
    tabs->setCurrentIndex(1);
    walk.VisitButton(QStringLiteral("Ukt file explorer"), ukt, "BtnLoadImage");
    tabs->setCurrentIndex(5);
    walk.VisitButton(QStringLiteral("Ukt upgrade without a stick"), ukt, "btnFWUpgrade");
    // In German (each tab reloads the stored settings when it is shown).
    g_AppConfig.m_iLanguage = 3;
    g_AppConfig.Settings_save();
    walk.CheckTabs(QStringLiteral("Ukt screen in German"), tabs);
    EXPECT_TRUE(walk.m_Faults.isEmpty()) << Report(walk).toStdString();
}

// The Orvenda edition offers every language of the text tables: each of its
// screens reads wholly in each of them (the same screens, walked in English
// and then in each other language, with the printer in error and the ink
// low, so that the status words show too).
TEST_F(UktScreensFit, EveryTextInEveryLanguageTheEditionOffers)
{
    m_Server.SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(StatusBody(4, 1, 10, 0x1, 10, 10, 10)));
    auto* ukt = Start<dialog_main_ukt>(EDITION_ORVENDA);
    auto* tabs = ukt->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_TRUE(WaitUntil([&] {
        return ukt->findChild<QLabel*>(QStringLiteral("lbl_PrinterStatus"))->text().contains(QStringLiteral("(1)"));
    }));
    QMap<QString, QMap<QString, QString>> english;
    QStringList faults;
    for (int language = UI_LANG_ENGLISH; language < UI_LANGUAGE_COUNT; ++language) {
        // Each tab reloads the stored settings when it is shown.
        g_AppConfig.m_iLanguage = language;
        g_AppConfig.Settings_save();
        CScreenWalk walk;
        walk.CheckTabs(QStringLiteral("Ukt screen"), tabs);
        tabs->setCurrentIndex(UKT_TAB_IMAGE);
        walk.VisitButton(QStringLiteral("Ukt file explorer"), ukt, "BtnLoadImage");
        tabs->setCurrentIndex(UKT_TAB_SYSTEM);
        walk.VisitButton(QStringLiteral("Ukt upgrade without a stick"), ukt, "btnFWUpgrade");
        faults << walk.m_Faults;
        if (language == UI_LANG_ENGLISH) {
            english = walk.m_Texts;
            continue;
        }
        for (auto it = walk.m_Texts.cbegin(); it != walk.m_Texts.cend(); ++it) {
            for (const QString& f : UntranslatedTexts(english.value(it.key()), it.value(), language))
                faults << QStringLiteral("language %1, %2: %3").arg(language).arg(it.key(), f);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The ballot edition's screen and the two menus it opens.
using BallotScreensFit = EditionScreensFit;

TEST_F(BallotScreensFit, TheScreenAndItsMenus)
{
    auto* ballot = Start<Dialog_qal_vote>(EDITION_QAL_VOTE);
    CScreenWalk walk;
    walk.Check(QStringLiteral("ballot screen"));
    walk.VisitButton(QStringLiteral("ballot menu"), ballot, "btnMenu");
    walk.VisitButton(QStringLiteral("ballot system menu"), ballot, "btnFWUpdate");
    EXPECT_TRUE(walk.m_Faults.isEmpty()) << Report(walk).toStdString();
}

}  // namespace
