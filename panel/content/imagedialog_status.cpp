// The image print screen's status strip: every second the three indicators
// from the last status reply with the cause of a fault under the pictures,
// then the pen line (imagedialog_pen.cpp, which the older build replaces).
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

#include "caption_fit.h"
#include "cmainscreenbase.h"
#include "ctavoprinter.h"
#include "imagedialog.h"
#include "protocol_printer.h"
#include "ui_imagedialog.h"

namespace {

constexpr uint8_t PRINTER_STATE_PRINTING = 2;
constexpr uint8_t INK_STATE_NORMAL = 1;
constexpr uint8_t PAPER_STATE_NORMAL = 1;
constexpr uint8_t PAPER_STATE_NORMAL_2 = 2;

}  // namespace

int ImageDialog::imgdlg_check_printer_status()
{
    const _GetStatus2Body_ status = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
    ui->radioError->setChecked(status.PrinterState != PRINTER_STATE_READY &&
                               status.PrinterState != PRINTER_STATE_PRINTING);
    ui->radioInk->setChecked(status.InkState != INK_STATE_NORMAL);
    ui->radioPaper->setChecked(status.PaperState != PAPER_STATE_NORMAL && status.PaperState != PAPER_STATE_NORMAL_2);
    ShowFaultCause(status);
    return 0;
}

void ImageDialog::ShowFaultCause(const _GetStatus2Body_& status)
{
    // The marks say that something is wrong; the line says what, in the
    // words of the main screen's status lines, so that the operator need not
    // leave the screen (and its pictures) to learn it.
    QStringList causes;
    const CMainScreenBase* screen = CMainScreenBase::MainScreen();
    if (screen != nullptr && (screen->LinkState() == LINK_LOST || screen->LinkState() == LINK_TAKEN_OVER)) {
        causes << LinkStateText(screen->LinkState());
    } else {
        if (ui->radioError->isChecked())
            causes << QStringLiteral("PRINTER : ") + get_printerstatus_line(status.PrinterState, status.ErrorBits, status.LostCopies);
        if (ui->radioPaper->isChecked())
            causes << QStringLiteral("PAPER : ") + get_paperstatus_str(status.PaperState);
        if (ui->radioInk->isChecked())
            causes << QStringLiteral("INK : ") + get_inkstatus_str(status.InkState);
    }
    const QString text = causes.join(QStringLiteral("   "));
    if (text != ui->lblPrinterCause->text()) {
        ui->lblPrinterCause->setText(text);
        FitCaption(ui->lblPrinterCause);
    }
}

void ImageDialog::slot_StatusCheckTimer()
{
    imgdlg_check_printer_status();
    ShowPenValues();
    findChild<QTimer*>(QStringLiteral("statusTimer"))->start();
}
