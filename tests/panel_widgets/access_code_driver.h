// access_code_driver.h - answers the access-code dialog a main screen opens.
#ifndef TAVOLIN_ACCESS_CODE_DRIVER_H
#define TAVOLIN_ACCESS_CODE_DRIVER_H

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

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

#endif  // TAVOLIN_ACCESS_CODE_DRIVER_H
