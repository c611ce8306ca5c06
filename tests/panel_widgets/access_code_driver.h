// access_code_driver.h - answers the access-code dialog a main screen opens.
#ifndef TAVOLIN_ACCESS_CODE_DRIVER_H
#define TAVOLIN_ACCESS_CODE_DRIVER_H

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <functional>

#include "cdialog_password.h"
#include "keyboard.h"
#include "modal_driver.h"
#include "vorellineedit.h"

// Drives the access-code dialog: types `code` (nothing when empty) and presses OK.
inline void AnswerPassword(const QString& code, bool* opened)
{
    OnModal<CDialog_password>([code, opened](CDialog_password* dialog) {
        *opened = true;
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        if (!code.isEmpty()) {
            OnModal<Keyboard>([code](Keyboard* keyboard) {
                keyboard->KeyboardSetText(code);
                keyboard->findChild<QPushButton*>("enterButton")->click();
            });
            QTest::mouseClick(dialog->findChild<vorelLineEdit*>("edt_pwd"), Qt::LeftButton);
        }
        dialog->findChild<QPushButton*>("btnOk")->click();
    });
}

// The service screen a granted code opens: the first modal window that is
// neither the access-code dialog nor its keyboard, within 5 s. Its class name
// goes to *shown; then `checkAndClose` looks at it and closes it.
inline void OnServiceScreen(QString* shown, std::function<void(QWidget*)> checkAndClose)
{
    OnModalIf(
        [](QWidget* w) {
            return qobject_cast<CDialog_password*>(w) == nullptr && qobject_cast<Keyboard*>(w) == nullptr;
        },
        [shown, checkAndClose](QWidget* screen) {
            *shown = QString::fromLatin1(screen->metaObject()->className());
            checkAndClose(screen);
        },
        5000);
}

#endif  // TAVOLIN_ACCESS_CODE_DRIVER_H
