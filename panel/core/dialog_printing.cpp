/*
 * Shows a printing dialog that counts seconds while it polls the printer state once a second. The
 * constructor shows 0 s and arms the first check. Each check either closes the dialog or raises
 * the count, redraws it and arms the next check with a fresh single-shot timer.
 */
#include "dialog_printing.h"
#include "ui_dialog_printing.h"

#include "cpaneltime.h"
#include "ctavoprinter.h"

#include <QTimer>

namespace {
constexpr int kStateReady = 1;
constexpr int kStatePrinting = 2;
}  // namespace

Dialog_Printing::Dialog_Printing(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_Printing)
{
    ui->setupUi(this);
    ShowSeconds();
    QTimer::singleShot(CPanelTime::Ms(1000), this, &Dialog_Printing::ProcessStatusCheckTimer);
}

Dialog_Printing::~Dialog_Printing()
{
    delete ui;
}

int Dialog_Printing::PrinterState() const
{
    // No link: nothing will ever print, which reads as not ready.
    if (g_PtrCtrl == nullptr)
        return 0;
    return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
}

void Dialog_Printing::ShowSeconds()
{
    ui->lbl_sts->setText(QStringLiteral("Printing... (%1 s)").arg(m_iSeconds));
}

void Dialog_Printing::ProcessStatusCheckTimer()
{
    const int state = PrinterState();
    // Before printing is seen, ready keeps the dialog waiting and counting. For example, states 1,
    // 1, 2, 2, 1 count up to 4 s, and the fifth check closes the dialog.
    if (!m_bPrintingSeen) {
        if (state == kStatePrinting)
            m_bPrintingSeen = true;
        if (state != kStateReady && state != kStatePrinting) {
            close();
            return;
        }
    } else if (state != kStatePrinting) {
        close();
        return;
    }
    ++m_iSeconds;
    ShowSeconds();
    // The timer is re-armed only here, after a check that did not close, so no further check
    // follows a close().
    QTimer::singleShot(CPanelTime::Ms(1000), this, &Dialog_Printing::ProcessStatusCheckTimer);
}
