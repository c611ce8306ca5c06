// The alignment dialog and the developer menu against printcored over
// mechsim: the print server's positions in the fields, a factory Save that
// the print server writes as its defaults file, the pattern cut as two
// pieces, and a simulated carriage move captured, plotted and saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

#include <qwt_plot_curve.h>

#include <cstring>

#include "align_pattern.h"
#include "ctavoprinter.h"
#include "developer_menu.h"
#include "dialog_headalignment.h"
#include "factory_records.h"
#include "fake_print_server.h"
#include "log_lines.h"
#include "panel_e2e_fixture.h"
#include "protocol_devsub.h"
#include "tavo_path.h"

namespace {

constexpr int VENDOR_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;

class AlignmentDeveloperEndToEnd : public CPanelEndToEnd
{
protected:
    // Writes the alignment patterns and the print server's positions before the panel starts, so
    // the dialog reads these values.
    void SetUp() override
    {
        ASSERT_TRUE(WriteAlignPatterns(tavo::path(QStringLiteral("/home/root"))));
        QDir().mkpath(tavo::path(QStringLiteral("/opt/prj")));
        QDir().mkpath(tavo::path(QStringLiteral("/opt2/prj")));
        {
            // The values are written when the QSettings goes out of scope at the end of this
            // block, before StartPanel reads the file.
            QSettings ini(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("PRINTERSETTINGS/LEFTFSPOS"), 7);
            ini.setValue(QStringLiteral("PRINTERSETTINGS/RIGHTFSPOS"), 9);
            ini.setValue(QStringLiteral("PRINTERSETTINGS/STARTPRINTINGPOS"), 140);
            ini.setValue(QStringLiteral("PRINTERSETTINGS/LOADPOS"), 800);
            ini.setValue(QStringLiteral("PRINTERSETTINGS/CUTPOS"), 1300);
            ini.setValue(QStringLiteral("PRINTERSETTINGS/FEEDAMOUNT"), 520);
        }
        ASSERT_TRUE(StartPanel(VENDOR_STANDARD, MECHSIM_SPEED, [](qa_block&) {})) << Logs();
        // A message box would hold the test in its exec(): it is noted and
        // answered, and the test fails on it.
        m_pBoxes = new QTimer;
        // Every 20 ms any modal QMessageBox is accepted so its exec returns, and its informative
        // text is kept for TearDown to report.
        QObject::connect(m_pBoxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_Boxes << box->informativeText();
                box->accept();
            }
        });
        m_pBoxes->start(20);
    }
    void TearDown() override
    {
        // The timer goes first so no box is collected after the check; the base TearDown then
        // stops the panel.
        delete m_pBoxes;
        EXPECT_TRUE(m_Boxes.isEmpty()) << m_Boxes.join('|').toStdString();
        CPanelEndToEnd::TearDown();
    }
    QTimer* m_pBoxes = nullptr;
    QStringList m_Boxes;

    // One device request and its reply, counted by the link.
    bool Ask(QPushButton* button, int subCmd)
    {
        // A changed reply count for this sub-command means a reply to this click has arrived; an
        // unchanged count after WAIT_MS means none did.
        const uint32_t before = g_PtrCtrl->ReplyCount(subCmd);
        button->click();
        return WaitUntil([&] { return g_PtrCtrl->ReplyCount(subCmd) != before; }, WAIT_MS);
    }
};

TEST_F(AlignmentDeveloperEndToEnd, AlignmentShowsThePrintServersPositionsSavesFactoryDefaultsAndPrintsThePattern)
{
    ASSERT_TRUE(WaitPrinterReady()) << Logs();
    dialog_headalignment dialog(nullptr);
    // In factory-save mode Save has the print server write its defaults file.
    dialog.SetbUseFactorySave(true);
    // However loaded the machine is, the answer comes before the message.
    dialog.ReplyWaitTimerInit(WAIT_MS);
    dialog.show();
    const auto field = [&](const char* name) { return dialog.findChild<QLineEdit*>(QString::fromLatin1(name)); };
    const char* const fields[] = {"lblLeft", "lblRight", "edtStartPos", "edtLoadPos", "edtCutPos", "edtFeedAmount"};
    const auto values = [&] {
        QStringList out;
        for (const char* f : fields)
            out << field(f)->text();
        return out;
    };
    // The fields fill only when the print server's replies arrive, so the check is repeated until
    // all six match the INI values.
    ASSERT_TRUE(WaitUntil([&] { return values() == QStringList({"7", "9", "140", "800", "1300", "520"}); }, WAIT_MS))
        << values().join(',').toStdString() << "\n" << Logs();

    // New values in the order of `fields`: left, right, start, load, cut and feed amount.
    const QStringList saved = {"8", "9", "135", "800", "1250", "520"};
    for (int i = 0; i < 6; ++i)
        field(fields[i])->setText(saved.at(i));
    dialog.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    _factory_setting_file_ record{};
    // Waits until the file reads back and carries the new cut position 1250.
    ASSERT_TRUE(WaitUntil([&] { return ReadFactoryInfo(&record) == 0 && record.iCutPos == 1250; }, WAIT_MS))
        << Logs();
    // The record starts with nine int32 words; the first three are fixed here and the last six are
    // the saved fields in order.
    const int32_t expected[9] = {1, 36, 38, 8, 9, 135, 800, 1250, 520};
    EXPECT_EQ(std::memcmp(&record, expected, sizeof expected), 0);

    // Counts the pieces cut so far; printing the pattern should add two.
    const int before = Pieces();
    ASSERT_GE(before, 0);
    ASSERT_TRUE(WaitUntil([&] { return dialog.findChild<QPushButton*>(QStringLiteral("btnPatternPrint"))->isEnabled(); },
                          WAIT_MS));
    ASSERT_TRUE(WaitPrinterReady()) << Logs();
    dialog.findChild<QPushButton*>(QStringLiteral("btnPatternPrint"))->click();
    // Printing and cutting the pattern takes longer than one request, so the wait is four times as
    // long.
    ASSERT_TRUE(WaitUntil([&] { return Pieces() >= before + 2; }, 4 * WAIT_MS)) << Pieces() << "\n" << Logs();
    dialog.close();
}

TEST_F(AlignmentDeveloperEndToEnd, TheDeveloperMenuPlotsAndSavesTheCaptureOfASimulatedMove)
{
    ASSERT_TRUE(WaitPrinterReady()) << Logs();
    developer_menu menu(nullptr);
    menu.show();
    // The first read fills the motor fields.
    ASSERT_TRUE(WaitUntil([&] { return !menu.findChild<QLineEdit*>(QStringLiteral("Speed"))->text().isEmpty(); },
                          WAIT_MS))
        << Logs();

    menu.findChild<QPushButton*>(QStringLiteral("startMotor"))->click();
    // The driver captures while the carriage moves: the count grows, then
    // stays once the move is over.
    auto* counts = menu.findChild<QPushButton*>(QStringLiteral("getDebugCnt"));
    uint32_t n = 0;
    // Asks for the count again and again until it is above zero and the same twice in a row; e.g.
    // 0, 120, 340, 340 settles at n = 340.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!Ask(counts, DevSub_GetDebugCnt))
                return false;
            const uint32_t now = g_PtrCtrl->Mirror(&CTavoMirror::m_DebugCnt).Counts.count[1];
            const bool settled = now > 0 && now == n;
            n = now;
            return settled;
        },
        4 * WAIT_MS))
        << n << "\n" << Logs();
    // The plot and the file hold at most PI_CAPTURE_AREA_WORDS samples, however high the count
    // goes.
    n = std::min<uint32_t>(n, PI_CAPTURE_AREA_WORDS);

    // Made before the click, so it counts only log lines written from here on.
    CLogLines log;
    menu.findChild<QPushButton*>(QStringLiteral("getDebug"))->click();
    // Waits until this log line has appeared exactly once.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("APP 1 = 14") == 1; }, WAIT_MS)) << Logs();
    EXPECT_EQ(menu.m_pCurve[1]->dataSize(), size_t(n)) << "MoveSpeed";
    bool moved = false;
    // At least one nonzero speed sample shows that the carriage really moved.
    for (size_t i = 0; i < menu.m_pCurve[1]->dataSize(); ++i)
        moved = moved || menu.m_pCurve[1]->sample(i).y() != 0;
    EXPECT_TRUE(moved) << "the measured speed of the move";

    menu.findChild<QPushButton*>(QStringLiteral("saveDebug"))->click();
    QFile file(tavo::path(QStringLiteral(SERVO_CAPTURE_FILE)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting on '\n' gives the header, one line per sample and an empty piece after the final
    // newline: n + 2.
    ASSERT_EQ(lines.size(), int(n) + 2) << "header, n samples, the empty rest after the last newline";
    EXPECT_EQ(lines.first(), QByteArray("cnt pwm spd ref err sum dif st prev pos spd2"));
    EXPECT_TRUE(lines.last().isEmpty());
}

}  // namespace
