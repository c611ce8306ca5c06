// TavolinApp's screens on the offscreen platform: the strip, its menu and
// the About dialog. The strip starts the printer link, which connects to the
// loopback peer on port 9999.
#include "ctrl_printer.h"
#include "dialog_information.h"
#include "dialog_menu.h"
#include "link_peer.h"
#include "mainwindow.h"
#include "modal_driver.h"
#include "screen_check.h"
#include "tavo_test_support.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>

#include <gtest/gtest.h>

#ifndef STATUSPANEL_QM
#error "STATUSPANEL_QM names the built translation file"
#endif

namespace {

// When no child has the name, a non-fatal failure naming it is recorded, and the null result is
// returned to the caller.
template <typename T>
T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

bool frameless(QWidget* w)
{
    return (w->windowFlags() & Qt::FramelessWindowHint) != 0;
}

class StatusScreens : public ::testing::Test
{
protected:
    // The peer listens before any MainWindow exists, because the strip builds the link, which
    // connects at once.
    void SetUp() override { ASSERT_TRUE(m_Peer.listen()) << qPrintable(m_Peer.errorString()); }
    CTempRoot m_Root;
    CLinkPeer m_Peer;
};

TEST_F(StatusScreens, TheStripIsAFramelessWhiteBandAtTheTopWithItsTextsAndStartsTheLink)
{
    // no "lang_eng.qm" in the root
    MainWindow strip;
    EXPECT_EQ(strip.geometry(), QRect(0, 0, 1024, 50));
    EXPECT_TRUE(frameless(&strip));
    EXPECT_EQ(strip.styleSheet(), QStringLiteral("background-color: white;"));
    EXPECT_EQ(strip.objectName(), QStringLiteral("MainWindow"));
    EXPECT_EQ(strip.windowTitle(), QStringLiteral("MainWindow"));
    // Without the file the translator stays empty, and the texts below are the built-in ones.
    EXPECT_TRUE(gTranslator.isEmpty());
    EXPECT_EQ(child<QLabel>(&strip, "label_title")->text(), QStringLiteral("TAVOLIN INKJET v 1.0"));
    QPushButton* menu = child<QPushButton>(&strip, "btn_management");
    EXPECT_EQ(menu->text(), QStringLiteral("MENU"));
    EXPECT_EQ(menu->geometry(), QRect(900, 0, 124, 50));
    EXPECT_TRUE(menu->isFlat());

    for (const char* picture : {"ink_status_bg.png", "s_wifi_signal_full.png", "s_paper.png", "s_cart_full.png",
                                "s_information.png", "s_manage.png", "s_settings.png"})
        EXPECT_FALSE(QImage(QStringLiteral(":/resource/") + QLatin1String(picture)).isNull()) << picture;

    // The link is the strip's and connects at once.
    ASSERT_NE(thePrinter, nullptr);
    // The global link is a child of the strip, so it goes when the strip is destroyed.
    EXPECT_EQ(thePrinter->parent(), &strip);
    ASSERT_TRUE(m_Peer.accept());
    EXPECT_EQ(m_Peer.take(10).toHex(' '), QByteArray("55 aa 00 00 00 04 01 01 00 ff"));

    // Connected but not answered: no status icons, a note that no printer
    // answered.
    strip.show();
    const char* const icons[][2] = {
        {"lbl_wifi", "s_wifi_signal_full.png"}, {"lbl_paper", "s_paper.png"}, {"lbl_ink", "s_cart_full.png"}};
    QLabel* note = child<QLabel>(&strip, "lbl_noanswer");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("No answer from the printer"));
    for (const auto& icon : icons)
        EXPECT_FALSE(child<QLabel>(&strip, icon[0])->isVisible()) << icon[0];

    // A status reply: the icons, from the resources through style sheets.
    m_Peer.send(makeFrame(1, QByteArray(80, '\0')));
    ASSERT_TRUE(waitEvents([] { return thePrinter->hasAnswered(); }));
    EXPECT_FALSE(note->isVisible());
    for (const auto& icon : icons) {
        QLabel* label = child<QLabel>(&strip, icon[0]);
        EXPECT_TRUE(label->isVisible()) << icon[0];
        EXPECT_TRUE(label->text().isEmpty());
        // Each icon is drawn from the style sheet's background image, so the label holds no text
        // and stays 30 by 30.
        EXPECT_EQ(label->size(), QSize(30, 30));
        EXPECT_EQ(label->styleSheet(),
                  QStringLiteral("QLabel {background-image: url(:/resource/%1) no-repeat center center fixed; "
                                 "border:none;padding: 0px;}")
                      .arg(QLatin1String(icon[1])));
    }
}

TEST_F(StatusScreens, TheTranslationFileOfTheRootIsLoadedAndKeepsTheEnglishTexts)
{
    QFile built(QStringLiteral(STATUSPANEL_QM));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    // The built file is copied to the place under the temporary root where the strip looks for it.
    m_Root.write(QStringLiteral("/home/root/lang_eng.qm"), built.readAll());

    MainWindow strip;
    EXPECT_FALSE(gTranslator.isEmpty());
    // The translator is loaded, but its texts are the English ones, so translated and untranslated
    // strings are the same.
    EXPECT_EQ(gTranslator.translate("MainWindow", "MENU"), QStringLiteral("MENU"));
    EXPECT_EQ(gTranslator.translate("dialog_menu", "Back"), QStringLiteral("Back"));
    EXPECT_EQ(child<QLabel>(&strip, "label_title")->text(), QStringLiteral("TAVOLIN INKJET v 1.0"));
    EXPECT_EQ(child<QPushButton>(&strip, "btn_management")->text(), QStringLiteral("MENU"));
}

TEST_F(StatusScreens, MenuOpensBelowTheStripAndOnlyBackClosesIt)
{
    MainWindow strip;
    bool driven = false;
    // The callback runs while the menu is modal. The Settings, Maintenance and About buttons are
    // clicked one by one, and each time the menu must stay visible and remain the active modal.
    // Only Back closes it.
    OnModal<dialog_menu>([&](dialog_menu* menu) {
        driven = true;
        EXPECT_EQ(menu->geometry(), QRect(0, 51, 1024, 550));
        EXPECT_TRUE(frameless(menu));
        EXPECT_EQ(menu->styleSheet(), QStringLiteral("background-color: white;"));
        EXPECT_EQ(menu->windowTitle(), QStringLiteral("Dialog"));
        const char* const buttons[][3] = {{"pushButton", "Settings", "110"},
                                          {"pushButton_3", "Maintenance", "180"},
                                          {"pushButton_4", "About", "250"}};
        for (const auto& b : buttons) {
            QPushButton* button = child<QPushButton>(menu, b[0]);
            EXPECT_EQ(button->text(), QLatin1String(b[1]));
            // Buttons are 300 by 55 at x 350, with y 110, 180, 250, and 320 for Back: one step of
            // 70 each.
            EXPECT_EQ(button->geometry(), QRect(350, QByteArray(b[2]).toInt(), 300, 55));
            button->click();
            QCoreApplication::processEvents();
            EXPECT_TRUE(menu->isVisible()) << b[1];
            EXPECT_EQ(QApplication::activeModalWidget(), menu) << b[1];
        }
        QPushButton* back = child<QPushButton>(menu, "pushButton_2");
        EXPECT_EQ(back->text(), QStringLiteral("Back"));
        EXPECT_EQ(back->geometry(), QRect(350, 320, 300, 55));
        back->click();
    });
    // The list is cleared so that only modals opened by the click below are checked afterwards.
    UnexpectedModals().clear();
    // click() blocks in the menu's exec() until Back inside the callback closes it.
    child<QPushButton>(&strip, "btn_management")->click();
    EXPECT_TRUE(driven);
    EXPECT_TRUE(UnexpectedModals().isEmpty()) << qPrintable(UnexpectedModals().join(' '));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The strip, its menu and the About dialog: captions that fit and hit areas
// of at least 40 x 40 (screen_check.h), with the printer answered and not.
TEST_F(StatusScreens, EveryScreenFitsAndItsControlsMeetAFinger)
{
    MainWindow strip;
    strip.show();
    EXPECT_EQ(ScreenFaults({&strip}), QStringList());
    dialog_menu menu;
    menu.show();
    EXPECT_EQ(ScreenFaults({&menu}), QStringList());
    {
        Dialog_information about;
        about.show();
        EXPECT_EQ(ScreenFaults({&about}), QStringList());
    }
    ASSERT_TRUE(m_Peer.accept());
    // After this reply the same screens are checked again in their answered state.
    m_Peer.send(makeFrame(1, QByteArray(80, '\0')));
    ASSERT_TRUE(waitEvents([] { return thePrinter->hasAnswered(); }));
    EXPECT_EQ(ScreenFaults({&strip}), QStringList());
    Dialog_information about;
    about.show();
    EXPECT_EQ(ScreenFaults({&about}), QStringList());
}

TEST_F(StatusScreens, AboutWithoutAnAnswerSaysSoInPlaceOfItsSamples)
{
    // With no link at all, five value labels read "No answer" and all three ink bars are hidden.
    thePrinter = nullptr;
    {
        Dialog_information about;
        for (const char* value : {"label_7", "label_8", "label_9", "label_11", "label_13"})
            EXPECT_EQ(child<QLabel>(&about, value)->text(), QStringLiteral("No answer")) << value;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(about.inkBar(i)->isHidden()) << i;
    }
    // A link that is connected but has had no status reply is no answer.
    CCtrlPrinter link;
    thePrinter = &link;
    ASSERT_TRUE(m_Peer.accept());
    ASSERT_TRUE(waitEvents([&] { return link.bConnectedServer() == 1; }));
    {
        Dialog_information about;
        EXPECT_EQ(child<QLabel>(&about, "label_7")->text(), QStringLiteral("No answer"));
    }
    // This is cleared before the local link is destroyed, so the global does not point at it
    // afterwards.
    thePrinter = nullptr;
}

TEST_F(StatusScreens, AboutShowsItsPictureAndInkBarsAndFadesInWhenRun)
{
    // A printer that answered.
    CCtrlPrinter link;
    thePrinter = &link;
    ASSERT_TRUE(m_Peer.accept());
    m_Peer.send(makeFrame(1, QByteArray(80, '\0')));
    ASSERT_TRUE(waitEvents([&] { return link.hasAnswered(); }));
    Dialog_information about;
    // The global is cleared right after construction, yet the texts below still show values. So
    // the dialog takes them when it is built.
    thePrinter = nullptr;
    EXPECT_EQ(about.geometry(), QRect(0, 45, 1024, 555));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Tavolin..."));
    EXPECT_EQ(child<QLabel>(&about, "label_2")->text(), QStringLiteral("v 1.0"));
    EXPECT_EQ(child<QLabel>(&about, "label_7")->text(), QStringLiteral("50 %"));
    EXPECT_EQ(child<QLabel>(&about, "label_11")->text(), QStringLiteral("9 EA"));
    EXPECT_EQ(child<QLabel>(&about, "label_13")->text(), QStringLiteral("20.01 m"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(about.inkBar(i)->isHidden()) << i;

    const QImage picture(QStringLiteral(":/resource/ink_status_bg.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(about.inkPicture()->pixmap(Qt::ReturnByValue).size(), picture.size());
    EXPECT_EQ(about.inkPicture()->geometry(), QRect(QPoint(10, 10), picture.size()));

    const char* const colours[] = {"x1:0 y1:0, x2:0 y2:1, stop:0 white, stop:1 cyan",
                                   "x1:0 y1:0.5, x2:0 y2:1, stop:0 white, stop:1 magenta",
                                   "x1:0 y1:0, x2:0 y2:1, stop:0 white, stop:1 yellow"};
    // The bars are 30 by 260 at y 90, and their x positions are uneven: 44, 89, 139. The magenta
    // gradient starts at y1 0.5, not 0.
    const int xs[] = {44, 89, 139};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(about.inkBar(i)->geometry(), QRect(xs[i], 90, 30, 260));
        EXPECT_EQ(about.inkBar(i)->styleSheet(),
                  QStringLiteral("* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 "
                                 "rgba(0,0,0,255), stop:1 rgba(255,255,255,255));background: qlineargradient( ") +
                      QLatin1String(colours[i]) + QStringLiteral(");}"));
    }

    bool driven = false;
    // This runs inside exec() at 857, once the dialog has become modal.
    OnModal<Dialog_information>([&](Dialog_information* dialog) {
        driven = true;
        auto* fade = dialog->findChild<QPropertyAnimation*>();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->propertyName(), QByteArray("windowOpacity"));
        EXPECT_EQ(fade->duration(), 1500);
        EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::OutBack);
        EXPECT_EQ(fade->startValue().toDouble(), 0.0);
        EXPECT_EQ(fade->endValue().toDouble(), 1.0);
        // An opacity below 1 shows the fade has begun from 0 and has not yet finished.
        EXPECT_LT(dialog->windowOpacity(), 1.0);
        // At its end the dialog is fully shown and the animation goes.
        QPointer<QPropertyAnimation> running(fade);
        EXPECT_TRUE(waitEvents([&] { return running.isNull() || running->state() == QAbstractAnimation::Stopped; },
                               10000));
        EXPECT_EQ(dialog->windowOpacity(), 1.0);
        // Ok accepts the dialog, so exec() returns QDialog::Accepted.
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_TRUE(driven);
}

}  // namespace
