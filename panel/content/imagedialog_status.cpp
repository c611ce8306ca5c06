// The image print screen's status strip: every second the three indicators
// from the last status reply, then the pen line (imagedialog_pen.cpp, which
// the older build replaces).
#include <QRadioButton>
#include <QTimer>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "ui_imagedialog.h"

namespace {

constexpr uint8_t PRINTER_STATE_READY = 1;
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
    return 0;
}

void ImageDialog::slot_StatusCheckTimer()
{
    imgdlg_check_printer_status();
    ShowPenValues();
    findChild<QTimer*>(QStringLiteral("statusTimer"))->start();
}
