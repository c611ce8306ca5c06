// The pharmacy label demo on a display: the scanned code picks a medicine
// record, whose texts fill the label; the grab goes to stored image slot 0;
// Print prints the label as shown; the status line turns red for good.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include "cimglabel.h"
#include "demo_screens_fixture.h"
#include "pharmacydialog.h"

namespace {

class Pharmacy : public DemoScreens
{
protected:
    void Scan(PharmacyDialog& dialog, const QString& code)
    {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        edit->setText(code);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The seven section labels, in the order of the record's sections.
    static QStringList Sections(PharmacyDialog& dialog)
    {
        QStringList out;
        for (const char* name :
             {"labelWarning", "label", "labelDescrip", "labelPatient", "labelMfg", "labelRefills", "label_2"})
            out << Text(dialog, name);
        return out;
    }
};

TEST_F(Pharmacy, CodesOutsideTheTablePickLisinoprilAndCodeThreeMetoprolol)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    const struct {
        const char* Code;
        const char* Name;
        const char* Patient;
    } cases[] = {
        {"vorel test image 3", "Metoprolol Tartrate 25mg", "PRIYA RAMANATHAN\r\n"},
        {"", "Lisinopril 10mg", "DANIEL ESTRADA\r\n"},
        {"vorel test image 1", "Hydralazine 25mg", "MARGARET OKAFOR\r\n"},
        {"unknown 42", "Lisinopril 10mg", "DANIEL ESTRADA\r\n"},
        {"vorel test image 6", "Halbrook Acetaminophen Tab 300mg", "LUCIA FERRANTE\r\n"},
        {"vorel test image 8", "Lisinopril 10mg", "DANIEL ESTRADA\r\n"},
        {"vorel test image 4", "Corvanta Cap", "HENRIK LUND\r\n"},
        {"vorel test image 9", "Lisinopril 10mg", "DANIEL ESTRADA\r\n"},
        {"vorel test image 7", "Pravenor Tab", "TOMASZ WIECZOREK\r\n"},
        {"vorel test image 10", "Lisinopril 10mg", "DANIEL ESTRADA\r\n"},
        {"vorel test image 5", "Duralix Cap", "AMARA NWOSU\r\n"},
        {"Vorel test image 1", "Lisinopril 10mg", "DANIEL ESTRADA\r\n"},
    };
    int scans = 0;
    for (const auto& c : cases) {
        Scan(dialog, QString::fromLatin1(c.Code));
        ++scans;
        ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, scans).size(), scans) << c.Code;
        EXPECT_EQ(Text(dialog, "namelabel"), QString::fromLatin1(c.Name)) << c.Code;
        EXPECT_EQ(Text(dialog, "labelPatient"), QString::fromLatin1(c.Patient)) << c.Code;
        EXPECT_EQ(dialog.findChild<CImgLabel*>(QStringLiteral("imglabel"))->m_strImageFile,
                  QStringLiteral("./medicine/%1.jpg").arg(QString::fromLatin1(c.Name)));
        EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text().isEmpty());
    }
    EXPECT_EQ(Text(dialog, "label"), QStringLiteral("TAKE 1 TABLET BY MOUTH\r\nONCE DAILY\r\n"));
}

// The warning text of every medicine, and a long one of three lines, lies
// whole inside its label and clear of what the label's artwork prints (the
// "WARNINGS" heading above it): on the screen, and so on the label grabbed
// from it.
TEST_F(Pharmacy, TheWarningTextStaysClearOfTheWarningsHeading)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    const QImage art = QImage(QStringLiteral(":/LABEL SAMPLE back.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(art.isNull());
    constexpr int ART_TOP = 65;   // where the dialog paints the artwork
    auto* warning = dialog.findChild<QLabel*>(QStringLiteral("labelWarning"));
    const auto check = [&] {
        ASSERT_FALSE(warning->text().trimmed().isEmpty());
        const QFontMetrics metrics(warning->font());
        const QRect room = warning->contentsRect();
        // As painted: a text that ends in a line break lays out an empty
        // last line, which takes room but shows nothing.
        QRect text = metrics.boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, warning->text());
        if (warning->alignment() & Qt::AlignVCenter)
            text.moveTop(room.top() + (room.height() - text.height()) / 2);
        else if (warning->alignment() & Qt::AlignBottom)
            text.moveBottom(room.bottom());
        if (warning->text().endsWith(QLatin1Char('\n')))
            text.setBottom(text.bottom() - metrics.lineSpacing());
        EXPECT_TRUE(room.contains(text)) << "the text fits its label";
        const QRect onArt = text.translated(warning->geometry().topLeft() - QPoint(0, ART_TOP));
        int inked = 0;
        for (int y = onArt.top(); y <= onArt.bottom(); ++y)
            for (int x = onArt.left(); x <= onArt.right(); ++x)
                if (art.rect().contains(x, y) && qGray(art.pixel(x, y)) < 128)
                    ++inked;
        EXPECT_EQ(inked, 0) << "artwork under the warning text";
    };
    int scans = 0;
    for (int code = 1; code <= 7; ++code) {
        SCOPED_TRACE(code);
        Scan(dialog, QStringLiteral("vorel test image %1").arg(code));
        ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, ++scans).size(), scans);
        check();
    }
    // Codes outside the table pick this record.
    QFile record(QStringLiteral("./medicine/Lisinopril 10mg.txt"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
    record.write("[NAME]\nDANIEL ESTRADA\n[WARNINGS]\nTake with food. May cause dizziness; rise slowly from "
                 "sitting or lying. Do not drink alcohol while you take it.\n");
    record.close();
    SCOPED_TRACE("three lines");
    Scan(dialog, QStringLiteral("unknown"));
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, ++scans).size(), scans);
    const QFontMetrics metrics(warning->font());
    const int lines =
        metrics.boundingRect(warning->contentsRect(), Qt::TextWordWrap, warning->text().trimmed()).height() /
        metrics.lineSpacing();
    ASSERT_EQ(lines, 3) << "the long warning takes three lines";
    check();
}

TEST_F(Pharmacy, AScanEmptiesTheSlotsThenStoresTheLabelAsShownInSlotZero)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    Scan(dialog, QStringLiteral("vorel test image 3"));
    const QList<CFakeFrame> downloads = WaitFor(CMD_DOWNLOAD_IMAGE, 1);
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(DemoCommands(), (QList<uint32_t>{CMD_REMOVE_DOWN_IMAGE, CMD_DOWNLOAD_IMAGE}));
    EXPECT_EQ(m_Server->FramesOf(CMD_REMOVE_DOWN_IMAGE)[0].Word(0), 255u);
    const CFakeFrame& d = downloads[0];
    EXPECT_EQ(d.Word(0), 1076u);
    EXPECT_EQ(d.Word(1), 380u);
    EXPECT_EQ(d.Word(2), 1226640u);
    EXPECT_EQ(d.Word(3), 0u);
    const QImage label = PixelsOf(d, 0);
    ASSERT_FALSE(label.isNull());
    // The artwork's blue bar runs along the top of the grab (below the one
    // row of the dialog above the artwork); the buttons and the line edit
    // lie below the label and are not in it.
    const QImage art(QStringLiteral(":/LABEL SAMPLE back.png"));
    const QColor bar = art.pixelColor(512, 15);
    for (int y : {5, 15, 25}) {
        const QColor c = label.pixelColor(538, y);
        EXPECT_LE(qAbs(c.red() - bar.red()) + qAbs(c.green() - bar.green()) + qAbs(c.blue() - bar.blue()), 24)
            << "row " << y;
    }
    // The name shows on the label: dark text inside the name's box.
    const QRect nameBox(339 * 1076 / 1024, (128 - 64) * 380 / 330, 300, 40);
    int dark = 0;
    for (int y = nameBox.top(); y <= nameBox.bottom(); ++y)
        for (int x = nameBox.left(); x <= nameBox.right(); ++x)
            dark += qGray(label.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200);
}

TEST_F(Pharmacy, PrintPrintsTheLabelAsShownOnce)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    Scan(dialog, QStringLiteral("vorel test image 2"));
    const QList<CFakeFrame> downloads = WaitFor(CMD_DOWNLOAD_IMAGE, 1);
    ASSERT_EQ(downloads.size(), 1);
    m_Server->ClearFrames();
    dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click();
    const QList<CFakeFrame> prints = WaitFor(CMD_PRINT_IMAGE, 1);
    ASSERT_EQ(prints.size(), 1);
    EXPECT_EQ(prints[0].Word(1), 1076u);
    EXPECT_EQ(prints[0].Word(2), 380u);
    EXPECT_EQ(prints[0].Word(3), 1226640u);
    EXPECT_EQ(PixelsOf(prints[0], 1), PixelsOf(downloads[0], 0));
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(DemoCommands(), (QList<uint32_t>{CMD_PRINT_IMAGE}));
}

TEST_F(Pharmacy, StatusLineTurnsRedWhenThePrinterIsNotReadyAndStaysRed)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    EXPECT_EQ(Text(dialog, "strStatus"), QStringLiteral("Printer Status : OK"));
    Scan(dialog, QString());
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 1).size(), 1);
    EXPECT_EQ(Text(dialog, "strStatus"), QStringLiteral("Printer Status : OK"));
    ASSERT_TRUE(SetPrinterState(2));   // printing counts as fine
    Scan(dialog, QString());
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 2).size(), 2);
    EXPECT_EQ(Text(dialog, "strStatus"), QStringLiteral("Printer Status : OK"));

    ASSERT_TRUE(SetPrinterState(0));
    Scan(dialog, QString());
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 3).size(), 3);
    QLabel* status = dialog.findChild<QLabel*>(QStringLiteral("strStatus"));
    EXPECT_EQ(status->text(), QStringLiteral("Printer Status : Error"));
    EXPECT_EQ(status->styleSheet(), QStringLiteral("QLabel { color : red; }"));

    ASSERT_TRUE(SetPrinterState(1));
    Scan(dialog, QString());
    ASSERT_EQ(WaitFor(CMD_DOWNLOAD_IMAGE, 4).size(), 4);
    dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click();
    ASSERT_EQ(WaitFor(CMD_PRINT_IMAGE, 1).size(), 1);
    EXPECT_EQ(status->text(), QStringLiteral("Printer Status : Error"));
    EXPECT_EQ(status->styleSheet(), QStringLiteral("QLabel { color : red; }"));
}

TEST_F(Pharmacy, PrintOnAPrinterInErrorStillPrintsAndTurnsTheLineRed)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(Show(dialog));
    ASSERT_TRUE(SetPrinterState(3));
    dialog.findChild<QPushButton*>(QStringLiteral("btPrint"))->click();
    ASSERT_EQ(WaitFor(CMD_PRINT_IMAGE, 1).size(), 1);
    EXPECT_EQ(Text(dialog, "strStatus"), QStringLiteral("Printer Status : Error"));
}

TEST_F(Pharmacy, DatesAreTodayAMonthOnAYearOnAndAYearAndAMonthOn)
{
    const QDate today = QDate::currentDate();
    PharmacyDialog dialog(m_pScreen);
    if (QDate::currentDate() != today)
        GTEST_SKIP() << "midnight passed while the dialog was built";
    const QString f = QStringLiteral("MM/dd/yy");
    EXPECT_EQ(Text(dialog, "labelWritten"), today.toString(f));
    EXPECT_EQ(Text(dialog, "labelFilled"), today.toString(f));
    EXPECT_EQ(Text(dialog, "labelUsed"), today.addYears(1).toString(f));
    EXPECT_EQ(Text(dialog, "labelCantRefill"), today.addYears(1).addMonths(1).toString(f));
    // The refill follows the fill by the month the record supplies, and
    // comes before the last day a refill is allowed.
    const QDate refill = QDate::fromString(Text(dialog, "dateLabel"), QStringLiteral("MM/dd/yyyy"));
    ASSERT_TRUE(refill.isValid()) << Text(dialog, "dateLabel").toStdString();
    EXPECT_EQ(refill, today.addMonths(1));
    EXPECT_GT(refill, today);
    EXPECT_LT(refill, today.addYears(1).addMonths(1));
    EXPECT_EQ(Text(dialog, "labelWritten").size(), 8);
}

TEST_F(Pharmacy, RecordFilesAreReadBySection)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(dialog.Load_Effect_Warning(QStringLiteral("./medicine/Metoprolol Tartrate 25mg.txt")));
    ASSERT_FALSE(Sections(dialog)[0].isEmpty());

    // Without a header everything is [EFFECTS], shown nowhere: the seven
    // labels are emptied.
    ASSERT_TRUE(WriteText("./medicine/plain.txt", "just a line\n\nanother one\n"));
    ASSERT_TRUE(dialog.Load_Effect_Warning(QStringLiteral("./medicine/plain.txt")));
    EXPECT_EQ(Sections(dialog).join(QStringLiteral("|")), QStringLiteral("||||||"));

    // A header with a trailing space is content; a repeated header continues
    // its section; lines before the first header are dropped.
    ASSERT_TRUE(WriteText("./medicine/odd.txt",
                          "before\n[TAKE]\nTAKE ONE\n\nAT NIGHT\n[NAME] \n[MFG]\nMFG: X\n[TAKE]\nWITH WATER\n"
                          "[take]\n"));
    ASSERT_TRUE(dialog.Load_Effect_Warning(QStringLiteral("./medicine/odd.txt")));
    EXPECT_EQ(Text(dialog, "label"),
              QStringLiteral("TAKE ONE\r\nAT NIGHT\r\n[NAME] \r\nWITH WATER\r\n[take]\r\n"));
    EXPECT_EQ(Text(dialog, "labelMfg"), QStringLiteral("MFG: X\r\n"));
    EXPECT_TRUE(Text(dialog, "labelPatient").isEmpty());

    // A file that cannot be read changes nothing.
    EXPECT_FALSE(dialog.Load_Effect_Warning(QStringLiteral("./medicine/missing.txt")));
    EXPECT_EQ(Text(dialog, "labelMfg"), QStringLiteral("MFG: X\r\n"));
}

TEST_F(Pharmacy, EveryOccurrenceOfTheExtensionIsReplacedInTheTextPath)
{
    PharmacyDialog dialog(m_pScreen);
    ASSERT_TRUE(WriteText("./medicine/txt pack.txt", "[NAME]\nPACKED\n"));
    ASSERT_TRUE(WriteText("./medicine/jpg pack.txt", "[NAME]\nWRONG FILE\n"));
    dialog.select_medicine(QStringLiteral("./medicine/jpg pack.jpg"));
    EXPECT_EQ(Text(dialog, "labelPatient"), QStringLiteral("PACKED\r\n"));
    EXPECT_EQ(Text(dialog, "namelabel"), QStringLiteral("jpg pack"));

    // A missing text file keeps the texts, but the name is the new one's.
    dialog.select_medicine(QStringLiteral("./medicine/Nothing 5mg.jpg"));
    EXPECT_EQ(Text(dialog, "labelPatient"), QStringLiteral("PACKED\r\n"));
    EXPECT_EQ(Text(dialog, "namelabel"), QStringLiteral("Nothing 5mg"));
}

}  // namespace
