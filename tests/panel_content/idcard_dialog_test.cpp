// The ID card dialog on a display: the print process runs after
// setStartPrinter has returned, the code picks a visitor file, the badge goes
// to stored image slot 0, Print prints it as shown.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "demo_screens_fixture.h"
#include "idcarddialog.h"

namespace {

class IdCard : public DemoScreens
{
protected:
    // One colour over 240 by 320, so a pixel sampled inside the badge's photo frame should come
    // back near red 0x30 and blue 0x90.
    static QPixmap Photo()
    {
        QPixmap photo(240, 320);
        photo.fill(QColor(0x30, 0x60, 0x90));
        return photo;
    }
    // Every badge download must carry a 1027 by 650 picture; its third word must equal the
    // trailing byte count, 2004600, and its fourth word is 0.
    void CheckBadge(const CFakeFrame& d)
    {
        EXPECT_EQ(d.Word(0), 1027u);
        EXPECT_EQ(d.Word(1), 650u);
        EXPECT_EQ(d.Word(2), 2004600u);
        EXPECT_EQ(d.Word(3), 0u);
        EXPECT_EQ(d.Trailing.size(), 2004600);
    }
};

TEST_F(IdCard, SetStartPrinterRunsThePrintProcessOnceAfterReturning)
{
    idcarddialog dialog(Photo(), QStringLiteral("vorel test image 4"), nullptr);
    ASSERT_TRUE(Show(dialog));
    // The call returns 1 before any print work is done, so the labels fill only once the queued
    // process has run.
    EXPECT_EQ(dialog.setStartPrinter(7), 1);
    EXPECT_TRUE(Text(dialog, "labelname").isEmpty());   // not yet: queued
    const QList<CFakeFrame> downloads = WaitFor(CMD_DOWNLOAD_IMAGE, 1);
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(Text(dialog, "labelname"), QStringLiteral("Oliver Bennett\r\n"));
    EXPECT_EQ(Text(dialog, "labelidno"), QStringLiteral("V-2026-0004\r\n"));
    CheckBadge(downloads[0]);
    // The condition is never true, so the full 300 ms passes and a second run of the process would
    // show up as extra commands below.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(DemoCommands(), (QList<uint32_t>{CMD_REMOVE_DOWN_IMAGE, CMD_DOWNLOAD_IMAGE}));
    EXPECT_EQ(m_Server->FramesOf(CMD_REMOVE_DOWN_IMAGE)[0].Word(0), 255u);

    // The badge as shown: the photo sits in the photo frame.
    const QImage badge = PixelsOf(downloads[0], 0);
    ASSERT_FALSE(badge.isNull());
    // 120 and 160 are half the photo's 240 by 320, so this samples its centre; integer arithmetic
    // gives x = 151 * 1027 / 790 = 196 and y = 278 * 650 / 500 = 361.
    const QColor photo = badge.pixelColor((80 - 49 + 120) * 1027 / 790, (182 - 64 + 160) * 650 / 500);
    EXPECT_NEAR(photo.red(), 0x30, 6);
    EXPECT_NEAR(photo.blue(), 0x90, 6);
}

TEST_F(IdCard, AnEmptyCodeReadsTheTenthVisitorFile)
{
    idcarddialog dialog(Photo(), QString(), nullptr);
    ASSERT_TRUE(Show(dialog));
    dialog.setStartPrinter(0);
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 1).size(), 1);
    EXPECT_EQ(Text(dialog, "labelname"), QStringLiteral("Guest Visitor\r\n"));

    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    edit->setText(QStringLiteral("vorel test image 9"));
    // Each Return starts another run and sends one more download, so the count passed to WaitFor
    // rises with each run.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 2).size(), 2);
    EXPECT_EQ(Text(dialog, "labelname"), QStringLiteral("Yuna Park\r\n"));
    EXPECT_TRUE(edit->text().isEmpty());

    // The last run emptied the edit, so this submits an empty code, which shows Guest Visitor
    // again.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 3).size(), 3);
    EXPECT_EQ(Text(dialog, "labelname"), QStringLiteral("Guest Visitor\r\n"));

    // A missing visitor file keeps the labels; the badge is sent all the same.
    ASSERT_TRUE(QFile::remove(QStringLiteral("./idcard/idcard_test1.txt")));
    edit->setText(QStringLiteral("vorel test image 1"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 4).size(), 4);
    EXPECT_EQ(Text(dialog, "labelname"), QStringLiteral("Guest Visitor\r\n"));
}

TEST_F(IdCard, PrintPrintsTheBadgeAsShownWithoutAStatusCheck)
{
    idcarddialog dialog(Photo(), QStringLiteral("vorel test image 2"), nullptr);
    ASSERT_TRUE(Show(dialog));
    ASSERT_TRUE(SetPrinterState(3));
    dialog.setStartPrinter(1);
    const QList<CFakeFrame> downloads = WaitFor(CMD_DOWNLOAD_IMAGE, 1);
    ASSERT_EQ(downloads.size(), 1);
    CheckBadge(downloads[0]);
    // Drops the frames of the setStartPrinter run, so the checks below see only what Print sends.
    m_Server->ClearFrames();
    dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click();
    const QList<CFakeFrame> prints = WaitFor(CMD_PRINT_IMAGE, 1);
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints[0].Word(1), 1027u);
    EXPECT_EQ(prints[0].Word(2), 650u);
    EXPECT_EQ(prints[0].Word(3), 2004600u);
    // The print frame's pixels start one word later than the download's and equal them: Print
    // sends the badge already composed.
    EXPECT_EQ(PixelsOf(prints[0], 1), PixelsOf(downloads[0], 0));
    WaitUntil([] { return false; }, 200);
    // Only the print command is sent: no status request comes before it, although state 3 was set.
    EXPECT_EQ(DemoCommands(), (QList<uint32_t>{CMD_PRINT_IMAGE}));
}

}  // namespace
