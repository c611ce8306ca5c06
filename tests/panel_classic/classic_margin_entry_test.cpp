// The older build's margin entry: the keyboard on the field, the entry cut
// into 0..50, written back and told to the operator when cut.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "keyboard.h"
#include "log_lines.h"
#include "margin_entry.h"
#include "modal_driver.h"

namespace {

// Types `text` on the next keyboard and presses Enter; records its geometry.
void TypeOnKeyboard(const QString& text, QRect* geometry)
{
    OnModal<Keyboard>([text, geometry](Keyboard* keyboard) {
        *geometry = keyboard->geometry();
        keyboard->KeyboardSetText(text);
        keyboard->findChild<QPushButton*>("enterButton")->click();
    });
}

TEST(ClassicMarginEntry, EntriesAreCutInto0To50AndACutValueIsWrittenBack)
{
    struct Case {
        const char* typed;
        int value;
        const char* shown;
    };
    const Case cases[] = {
        {"75", 50, "50"}, {"0", 0, "0"}, {"-5", 50, "50"}, {"50", 50, "50"},
        {"51", 50, "50"}, {"12", 12, "12"}, {"ab", 0, "ab"}, {"", 0, ""},
    };
    QWidget parent;
    QLineEdit field(&parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field.setText("7");
        QRect geometry;
        TypeOnKeyboard(QString::fromLatin1(c.typed), &geometry);
        // A cut entry is told to the operator.
        const bool told = qstrcmp(c.typed, c.shown) != 0;
        QString said;
        if (told)
            OnRangeNotice(&said);
        CLogLines log;
        EXPECT_EQ(EnterMargin(&parent, &field, "Set Top Margin = %d\n"), c.value);
        EXPECT_EQ(field.text(), c.shown);
        EXPECT_EQ(said, told ? QStringLiteral("<font size = 15>\"%1\" is outside 0 to 50: 50 is used.</font>")
                                   .arg(QString::fromLatin1(c.typed))
                             : QString());
        EXPECT_EQ(geometry, QRect(72, 150, 880, 402));
        EXPECT_EQ(log.Count(QString("Set Top Margin = %1\n").arg(c.value)), 1);
    }
    EXPECT_TRUE(UnexpectedModals().isEmpty());
}

TEST(ClassicMarginEntry, ACancelledKeyboardKeepsTheFieldsValue)
{
    QWidget parent;
    QLineEdit field(&parent);
    field.setText("30");
    OnModal<Keyboard>([](Keyboard* keyboard) {
        keyboard->KeyboardSetText("45");
        keyboard->findChild<QPushButton*>("cancel")->click();
    });
    EXPECT_EQ(EnterMargin(&parent, &field, "Set edtLeftM Margin = %d\n"), 30);
    EXPECT_EQ(field.text(), "30");
}

}  // namespace
