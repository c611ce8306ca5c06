// The price tag demo on a display: scanner keys collected in event(), the
// record of pricetagdata.txt that the code selects, the tag grabbed and
// printed at once with a QR code of the code that a reader decodes.
#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>

#include "demo_screens_fixture.h"
#include "pricetagdialog.h"
#include "sectioned_file.h"

namespace {

const QString PRICE = QStringLiteral(
    "<span style='font-size:20pt; font-weight:600;'>$</span>"
    "<span style='font-size:80pt; font-weight:600;'>%1</span>");

// Where the QR square lands in the printed tag: the label at (655, 200) of
// the dialog, (645, 110) of the tag, scaled by 1026 / 840.
const QRect PRINTED_QR(788, 134, 158, 158);

class PriceTag : public DemoScreens
{
protected:
    // Types as the scanner does: the characters, then Return.
    static void Type(QWidget& dialog, const QString& code)
    {
        QTest::keyClicks(&dialog, code);
        QTest::keyClick(&dialog, Qt::Key_Return);
    }

    // What zbarimg reads in the printed tag ("<unread>" when it reads
    // nothing).
    QString Decode(const QImage& tag)
    {
        const QString file = QDir::current().filePath(QStringLiteral("tag.png"));
        if (!tag.save(file))
            return QStringLiteral("<unsaved>");
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), file});
        if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
            return QStringLiteral("<unread>");
        QString text = QString::fromUtf8(zbar.readAllStandardOutput());
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    }

    // The one print of a scan: the slots emptied first, then one command 1.
    QImage OnePrint()
    {
        const QList<CFakeFrame> prints = WaitFor(CMD_PRINT_IMAGE, 1);
        WaitUntil([] { return false; }, 200);
        EXPECT_EQ(DemoCommands(), (QList<uint32_t>{CMD_REMOVE_DOWN_IMAGE, CMD_PRINT_IMAGE}));
        if (prints.size() != 1)
            return QImage();
        EXPECT_EQ(m_Server->FramesOf(CMD_REMOVE_DOWN_IMAGE)[0].Word(0), 255u);
        EXPECT_EQ(prints[0].Word(1), 1026u);
        EXPECT_EQ(prints[0].Word(2), 513u);
        EXPECT_EQ(prints[0].Word(3), 3080u * 513u);
        m_Server->ClearFrames();
        return PixelsOf(prints[0], 1);
    }
};

TEST_F(PriceTag, ACodeShowsItsRecordAndPrintsTheTagWithItsQrCode)
{
    pricetagdialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    EXPECT_EQ(Text(dialog, "label_2"), QStringLiteral("Origin:"));
    EXPECT_EQ(Text(dialog, "pricelabel"), PRICE.arg(QStringLiteral("0.0")));
    Type(dialog, QStringLiteral("vorel test image 3"));
    EXPECT_EQ(Text(dialog, "Titlelabel"), QStringLiteral("Sourdough Loaf"));
    EXPECT_EQ(Text(dialog, "label_2"), QStringLiteral("Origin: Local bakery"));
    EXPECT_EQ(Text(dialog, "label_3"), QStringLiteral("Weight: 800 g"));
    EXPECT_EQ(Text(dialog, "label"), QStringLiteral("Baked this morning"));
    EXPECT_EQ(Text(dialog, "pricelabel"), PRICE.arg(QStringLiteral("5.25")));
    const QImage tag = OnePrint();
    ASSERT_FALSE(tag.isNull());
    EXPECT_EQ(Decode(tag), QStringLiteral("vorel test image 3"));

    // Print grabs the tag again without reading the file.
    ASSERT_TRUE(QFile::remove(QStringLiteral("pricetagdata.txt")));
    dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click();
    // (the price's rich text may antialias a few pixels differently)
    const QImage again = OnePrint();
    ASSERT_EQ(again.size(), tag.size());
    int differing = 0;
    for (int y = 0; y < tag.height(); ++y)
        for (int x = 0; x < tag.width(); ++x)
            differing += qAbs(qGray(again.pixel(x, y)) - qGray(tag.pixel(x, y))) > 64;
    EXPECT_LT(differing, tag.width() * tag.height() / 200);
    EXPECT_EQ(Decode(again), QStringLiteral("vorel test image 3"));
}

TEST_F(PriceTag, ReturnAloneAndKeypadEnterGiveTheDefaultRecord)
{
    pricetagdialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(Text(dialog, "Titlelabel"), QStringLiteral("Mineral Water"));
    const QImage tag = OnePrint();
    ASSERT_FALSE(tag.isNull());
    EXPECT_EQ(Decode(tag), QString());

    // The keypad's Enter is collected, not a Return: nothing is printed, and
    // the code the next Return ends holds its text, so it is no code of the
    // table.
    QTest::keyClicks(&dialog, QStringLiteral("vorel test image 3"));
    QTest::keyClick(&dialog, Qt::Key_Enter, Qt::KeypadModifier);
    WaitUntil([] { return false; }, 300);
    EXPECT_TRUE(DemoCommands().isEmpty());
    EXPECT_EQ(Text(dialog, "Titlelabel"), QStringLiteral("Mineral Water"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(Text(dialog, "Titlelabel"), QStringLiteral("Mineral Water"));
    EXPECT_EQ(Decode(OnePrint()), QStringLiteral("vorel test image 3\r"));
}

TEST_F(PriceTag, WithoutADataFileTheTagIsEmptiedAndStillPrinted)
{
    pricetagdialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    Type(dialog, QStringLiteral("vorel test image 1"));
    ASSERT_FALSE(OnePrint().isNull());
    ASSERT_TRUE(QFile::remove(QStringLiteral("pricetagdata.txt")));
    Type(dialog, QStringLiteral("vorel test image 2"));
    for (const char* name : {"Titlelabel", "label_2", "label_3", "label"})
        EXPECT_TRUE(Text(dialog, name).isEmpty()) << name;
    EXPECT_EQ(Text(dialog, "pricelabel"), PRICE.arg(QString()));
    const QImage tag = OnePrint();
    ASSERT_FALSE(tag.isNull());
    EXPECT_EQ(Decode(tag), QStringLiteral("vorel test image 2"));
}

TEST_F(PriceTag, ACodeTooLongForAQrSymbolPrintsALightSquare)
{
    pricetagdialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    const QString code(3000, QLatin1Char('x'));   // bytes: at most 1273 fit
    Type(dialog, code);
    EXPECT_EQ(Text(dialog, "Titlelabel"), QStringLiteral("Mineral Water"));
    const QImage tag = OnePrint();
    ASSERT_FALSE(tag.isNull());
    int dark = 0;
    for (int y = PRINTED_QR.top(); y <= PRINTED_QR.bottom(); ++y)
        for (int x = PRINTED_QR.left(); x <= PRINTED_QR.right(); ++x)
            dark += qGray(tag.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(Decode(tag), QStringLiteral("<unread>"));

    // The same square with a code that fits is mostly dark modules.
    QImage square(130, 130, QImage::Format_RGB32);
    QPainter painter(&square);
    pricetagdialog::paintQR(painter, QSize(130, 130), code.left(1000), Qt::black, Qt::white);
    painter.end();
    int modules = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 130; ++x)
            modules += qGray(square.pixel(x, y)) < 128;
    EXPECT_GT(modules, 130 * 130 / 4);
}

// The keyed file: only the requested section, exact keys, the value between
// the first and the second "=".
TEST(PriceTagData, KeyedSectionRules)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tags.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("TITLE=before any section\n"
            "[TEST1]\nTITLE=one\nPRICE=1.00\nSUB1=from one\n"
            "[TEST2]\nTITLE =x\nPRICE=1=2\nSUB1\nSUB2=\ntitle=lower\n\nSUB3=first\nSUB3=last\n"
            "[TEST3]\nSUB1=three\n"
            "[TEST2]\nSUB1= spaced \n");
    f.close();
    const QStringList keys = {"TITLE", "SUB1", "SUB2", "SUB3", "PRICE"};
    QMap<QString, QString> entries;
    ASSERT_TRUE(ReadKeyedSection(file, QStringLiteral("[TEST2]"), keys, entries));
    EXPECT_FALSE(entries.contains(QStringLiteral("TITLE")));
    EXPECT_EQ(entries.value(QStringLiteral("PRICE")), QStringLiteral("1"));
    EXPECT_EQ(entries.value(QStringLiteral("SUB1")), QStringLiteral(" spaced "));
    EXPECT_EQ(entries.value(QStringLiteral("SUB2")), QString());
    EXPECT_EQ(entries.value(QStringLiteral("SUB3")), QStringLiteral("last"));
    EXPECT_EQ(entries.size(), 4);

    entries.clear();
    ASSERT_TRUE(ReadKeyedSection(file, QStringLiteral("[TEST9]"), keys, entries));
    EXPECT_TRUE(entries.isEmpty());

    entries.insert(QStringLiteral("TITLE"), QStringLiteral("kept"));
    EXPECT_FALSE(ReadKeyedSection(dir.filePath(QStringLiteral("none.txt")), QStringLiteral("[TEST1]"), keys, entries));
    EXPECT_EQ(entries.value(QStringLiteral("TITLE")), QStringLiteral("kept"));
}

}  // namespace
