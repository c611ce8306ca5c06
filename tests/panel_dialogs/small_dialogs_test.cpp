// The message box, the printing dialog and the paper edit form.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_messagebox.h"
#include "dialog_paperedit.h"
#include "dialog_printing.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "poll_until.h"
#include "tavo_test_support.h"

namespace {

// ---- message box ------------------------------------------------------------

TEST(MessageBox, ShowsBothLinesOfItsTextCentredAndCloses)
{
    Dialog_MessageBox box;
    // m_strText is null until setMessageBoxText, and the label keeps its designer text "TextLabel"
    // until then.
    EXPECT_TRUE(box.m_strText.isNull());
    auto* desc = box.findChild<QLabel*>("lblDesc");
    EXPECT_EQ(desc->text(), "TextLabel");
    box.setMessageBoxText("Paper is out.\nLoad paper and press CLOSE.");
    EXPECT_EQ(box.m_strText, "Paper is out.\nLoad paper and press CLOSE.");
    EXPECT_EQ(desc->text(), box.m_strText);
    EXPECT_EQ(desc->alignment(), Qt::AlignCenter);
    // Both lines fit the label: none is cut off.
    const QFontMetrics metrics(desc->font());
    // boundingRect laid out inside the label's own rectangle with centred alignment gives the
    // space the text needs; with the newline it takes two lines.
    const QRect needed = metrics.boundingRect(desc->rect(), Qt::AlignCenter, desc->text());
    EXPECT_GT(needed.height(), metrics.lineSpacing());   // two lines, not one
    // If the needed rectangle fits inside the label, neither line is cut off.
    EXPECT_TRUE(desc->rect().contains(needed)) << needed.width() << "x" << needed.height();

    // exec blocks, so the click on CLOSE is registered first and runs once the box is shown
    // modally.
    OnModal<Dialog_MessageBox>([](Dialog_MessageBox* shown) {
        auto* close = shown->findChild<QPushButton*>("btnOK");
        EXPECT_EQ(close->text(), "CLOSE");
        close->click();
    });
    box.exec();
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(UnexpectedModals().isEmpty());
}

// ---- printing ---------------------------------------------------------------

// The printer state comes from a script, one value per check; 0 once it runs out.
class CScriptedPrinting : public Dialog_Printing
{
public:
    // The script is taken by value and moved in; the test's vector stays unchanged.
    explicit CScriptedPrinting(std::vector<int> states) : m_States(std::move(states)) {}
    // Public so the tests can check how many state checks the dialog made.
    size_t m_iChecks = 0;

protected:
    int PrinterState() const override
    {
        // PrinterState is const, but each call must step through the script; the objects here are
        // created non-const, so the counter is advanced through a const_cast.
        auto* self = const_cast<CScriptedPrinting*>(this);
        const size_t i = self->m_iChecks++;
        // Past the end of the script every check reads 0, e.g. the empty script at FillsTheScreen
        // gives 0 from the first check.
        return i < m_States.size() ? m_States[i] : 0;
    }

private:
    std::vector<int> m_States;
};

class PrintingDialog : public ::testing::Test
{
protected:
    void SetUp() override { CPanelTime::SetDivisor(100); }   // a check every 10 ms
    // Restores the normal divisor so later tests count in real seconds.
    void TearDown() override { CPanelTime::SetDivisor(1); }
};

// Expands (state, count) pairs: {{1, 5}, {2, 3}, {1, 1}} becomes five 1s, three 2s, then one 1,
// nine states in all.
std::vector<int> Repeat(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> states;
    for (const auto& run : runs)
        states.insert(states.end(), size_t(run.second), run.first);
    return states;
}

TEST_F(PrintingDialog, CountsWhileReadyOrPrintingAndClosesWhenPrintingEnds)
{
    struct Case {
        const char* what;
        std::vector<int> states;
        size_t checks;         // checks made until it closed
        const char* lastText;
    };
    // The dialog counts on while the state is 1 or 2 and closes on any other state, or on 1 after
    // 2. For the first case checks 1–8 count up to 8 s and check 9, ready after printing, closes
    // it. Every case thus ends at checks minus one seconds.
    const Case cases[] = {
        {"ready, printing, ready", Repeat({{1, 5}, {2, 3}, {1, 1}}), 9, "Printing... (8 s)"},
        {"not ready at once", {0}, 1, "Printing... (0 s)"},
        {"printing, then the overheating pause", {2, 15}, 2, "Printing... (1 s)"},
        {"ready, then an error", {1, 1, 4}, 3, "Printing... (2 s)"},
        {"printing, then ready", {2, 2, 1, 2}, 3, "Printing... (2 s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedPrinting d(c.states);
        auto* label = d.findChild<QLabel*>("lbl_sts");
        EXPECT_EQ(label->text(), "Printing... (0 s)");
        // Each text change is recorded once; polling every millisecond inside exec's event loop
        // sees every change, since checks come only every 10 ms.
        QStringList texts{label->text()};
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (label->text() != texts.last())
                texts << label->text();
        });
        poll.start(1);
        d.exec();
        EXPECT_EQ(d.m_iChecks, c.checks);
        EXPECT_EQ(label->text(), c.lastText);
        // One second more per check, none skipped.
        for (int i = 1; i < texts.size(); ++i)
            EXPECT_EQ(texts.at(i), QString("Printing... (%1 s)").arg(i));
    }
}

TEST_F(PrintingDialog, ReadsTheStateFromTheLinksMirror)
{
    // The real link is set as g_PtrCtrl so Dialog_Printing reads the state from it, and it is
    // cleared again once exec has returned.
    CTavoPrinter link;
    link.start();
    g_PtrCtrl = &link;
    link.parser_add(CFakePrintServer::StatusReply(2));
    // Waits until the link has parsed the printing state, so the dialog's first check finds state
    // 2.
    ASSERT_TRUE(pollUntil([&] { return link.Mirror(&CTavoMirror::m_StatusReply).PrinterState == 2; }));

    Dialog_Printing d;
    auto* label = d.findChild<QLabel*>("lbl_sts");
    bool fed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // At 3 s the ready state is fed once; the dialog then closes on ready after printing.
        if (!fed && label->text() == "Printing... (3 s)") {
            link.parser_add(CFakePrintServer::StatusReply(1));
            fed = true;
        }
    });
    poll.start(1);
    d.exec();
    g_PtrCtrl = nullptr;
    EXPECT_TRUE(fed);
    // Counting went on until the link had parsed the ready state.
    const QString last = label->text();
    ASSERT_TRUE(last.startsWith("Printing... (") && last.endsWith(" s)")) << last.toStdString();
    // "Printing... (" is 13 characters and " s)" is 3, so for "Printing... (5 s)", 17 long,
    // mid(13, 1) yields "5". More than 3 s is allowed, since the ready state takes time to be
    // parsed.
    EXPECT_GE(last.mid(13, last.size() - 16).toInt(), 3) << last.toStdString();
    EXPECT_EQ(link.Mirror(&CTavoMirror::m_StatusReply).PrinterState, 1);
}

TEST_F(PrintingDialog, FillsTheScreen)
{
    CScriptedPrinting d({});
    EXPECT_EQ(d.size(), QSize(1024, 600));
    auto* label = d.findChild<QLabel*>("lbl_sts");
    EXPECT_EQ(label->geometry(), QRect(0, 90, 1024, 351));
    EXPECT_EQ(label->font().pointSize(), 60);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
}

// ---- paper edit -------------------------------------------------------------

TEST(PaperEdit, OpensEmptyInMillimetresAndItsButtonsChangeNothing)
{
    // Captures the log so the end of the test can check that one line never appears.
    CLogCapture log;
    dialog_paperedit d;
    d.show();
    EXPECT_EQ(d.size(), QSize(640, 550));
    EXPECT_EQ(d.findChild<QLabel*>("label")->text(), "Edit & Select Paper");
    auto* mm = d.findChild<QRadioButton*>("radioUnitMM");
    auto* inch = d.findChild<QRadioButton*>("radioUnitINCH");
    EXPECT_EQ(mm->text(), "Melemeter");
    EXPECT_EQ(inch->text(), "Inch");
    EXPECT_TRUE(mm->isChecked());
    EXPECT_FALSE(inch->isChecked());
    EXPECT_EQ(d.findChild<QGroupBox*>("groupBox")->title(), "Unit");

    auto* table = d.findChild<QTableWidget*>("twPaperList");
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->rowCount(), 0);
    const char* headers[] = {"Name", "Width", "Length"};
    const int widths[] = {300, 150, 150};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table->horizontalHeaderItem(i)->text(), headers[i]);
        EXPECT_EQ(table->columnWidth(i), widths[i]);
    }
    struct Field {
        const char* name;
        int maxLength;
    };
    for (const Field& f : {Field{"edtName", 128}, Field{"edtWidth", 10}, Field{"edtHeight", 10}}) {
        auto* edit = d.findChild<QLineEdit*>(f.name);
        ASSERT_NE(edit, nullptr) << f.name;
        EXPECT_EQ(edit->text(), "");
        EXPECT_EQ(edit->maxLength(), f.maxLength);
        // Each of the three fields is a vorelLineEdit, not a plain QLineEdit.
        EXPECT_STREQ(edit->metaObject()->className(), "vorelLineEdit");
    }

    // Inch chosen by hand stays chosen: the buttons do not reset the form.
    inch->click();
    // None of the five buttons closes the form, adds a row or resets the unit, whichever is
    // clicked.
    for (const char* name : {"btnRegister", "btnModify", "Delete", "btnOk", "btnCancel"}) {
        auto* button = d.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
        EXPECT_TRUE(d.isVisible()) << name;
        EXPECT_EQ(table->rowCount(), 0) << name;
        EXPECT_TRUE(inch->isChecked()) << name;
    }
    // No object is called RadioUnit, so its slot is never reached.
    EXPECT_FALSE(log.contains("radio Checked"));
}

}  // namespace
