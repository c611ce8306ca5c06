// The live sensor screen and the QA editor against printcored over mechsim:
// the paper width the screen shows after the width check is the simulated
// paper's, and a QA save reaches the driver's block through the reload, or
// makes printcored restore the file when its check word is gone.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include <cstring>

#include "ctavoprinter.h"
#include "enc_pwm_device.h"
#include "fake_print_server.h"
#include "keyboard.h"
#include "modal_driver.h"
#include "panel_e2e_fixture.h"
#include "printer_info.h"
#include "sensor_test.h"
#include "setqadialog.h"
#include "tavo_path.h"

namespace {

constexpr int VENDOR_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
constexpr uint8_t WIPES_BEFORE = 2;
constexpr uint8_t WIPES_AFTER = 7;

class ServiceScreensEndToEnd : public CPanelEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(VENDOR_STANDARD, MECHSIM_SPEED,
                               [](qa_block& qa) { qa.svcWipeCnt = WIPES_BEFORE; }))
            << Logs();
    }

    // Enters `typed` for the item at `offset` and saves.
    static void EditAndSave(setQaDialog& editor, int offset, const char* typed)
    {
        int item = -1;
        for (int i = 0; i < QA_ITEM_COUNT && item < 0; ++i)
            item = setQaDialog::getItemOffset(i) == offset ? i : -1;
        ASSERT_GE(item, 0);
        OnModal<Keyboard>([typed](Keyboard* keyboard) {
            keyboard->KeyboardSetText(QString::fromLatin1(typed));
            keyboard->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
        });
        editor.on_tableWidget_cellClicked(item / 2, item % 2 == 0 ? 1 : 3);
        OnModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Save)->click(); });
        editor.findChild<QPushButton*>(QStringLiteral("btSave"))->click();
    }

    static QByteArray QaFile()
    {
        QFile f(tavo::path(QStringLiteral(QA_FILE_PATH)));
        return f.open(QIODevice::ReadOnly) ? f.read(QA_BLOCK_SIZE) : QByteArray();
    }
};

// The width scan runs on the simulated carriage: 100 mm of paper 360 counts
// from home.
TEST_F(ServiceScreensEndToEnd, TheWidthCheckShowsTheWidthOfThePaper)
{
    ASSERT_EQ(Control("set media continuous width 100 left 360").rfind("ok", 0), 0u);
    ASSERT_TRUE(WaitPrinterReady()) << Logs();
    sensor_test screen(m_pScreen);
    screen.show();
    auto* width = screen.findChild<QLabel*>(QStringLiteral("PaperWidth"));
    // Refreshing once printcored has answered.
    ASSERT_TRUE(WaitUntil([&] { return !width->text().isEmpty(); }, WAIT_MS)) << Logs();
    screen.findChild<QPushButton*>(QStringLiteral("btnCheckPaperWidth"))->click();
    const QRegularExpression mm(QStringLiteral("^4\\. Paper Width : (-?\\d+) mm$"));
    int shown = 0;
    const bool measured = WaitUntil(
        [&] {
            const QRegularExpressionMatch m = mm.match(width->text());
            shown = m.hasMatch() ? m.captured(1).toInt() : 0;
            return shown >= 98 && shown <= 102;
        },
        WAIT_MS);
    EXPECT_TRUE(measured) << width->text().toStdString() << "\n" << Logs();
    const QString left = screen.findChild<QLabel*>(QStringLiteral("PaperWidthleftenc"))->text();
    const int leftEdge = left.mid(left.lastIndexOf(QLatin1Char(' ')) + 1).toInt();
    // The mechanism check's range for the left edge too.
    EXPECT_GE(leftEdge, 341) << left.toStdString();
    EXPECT_LE(leftEdge, 389) << left.toStdString();
}

TEST_F(ServiceScreensEndToEnd, AQaSaveReachesTheBlockAndAFileWithoutItsCheckWordIsRestored)
{
    CEncPwmDevice device(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(device.open());
    auto* block = static_cast<printer_info*>(device.map(0, PI_BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->qa.svcWipeCnt, WIPES_BEFORE);

    {
        setQaDialog editor(m_pScreen);
        editor.show();
        EditAndSave(editor, offsetof(qa_block, svcWipeCnt), "7");
        EXPECT_FALSE(editor.isVisible());
    }
    EXPECT_EQ(static_cast<uint8_t>(QaFile().at(offsetof(qa_block, svcWipeCnt))), WIPES_AFTER);
    EXPECT_TRUE(WaitUntil([&] { return block->qa.svcWipeCnt == WIPES_AFTER; }, WAIT_MS))
        << int(block->qa.svcWipeCnt) << "\n" << Logs();

    // Without its check word the file is not taken: printcored writes its block over it.
    {
        setQaDialog editor(m_pScreen);
        editor.show();
        EditAndSave(editor, offsetof(qa_block, qa_checksum), "0");
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            const QByteArray file = QaFile();
            uint16_t check = 0;
            if (file.size() == QA_BLOCK_SIZE)
                std::memcpy(&check, file.constData() + offsetof(qa_block, qa_checksum), sizeof check);
            return check == QA_CHECKSUM_VALID;
        },
        WAIT_MS))
        << Logs();
    EXPECT_EQ(block->qa.qa_checksum, QA_CHECKSUM_VALID);
    EXPECT_EQ(static_cast<uint8_t>(QaFile().at(offsetof(qa_block, svcWipeCnt))), WIPES_AFTER);
}

}  // namespace
