// The Ukt screen's counters tab: printed pages of the job and since power-on.
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "ui_dialog_main_ukt.h"

namespace {

// The progress bar while no job is counted.
constexpr int JOB_BAR_IDLE_MAX = 10;
constexpr int INIT_JOB_COUNTS = 0;   // printed pages and jobs of the current job
constexpr int INIT_TOTAL_COUNT = 1;  // pages since power-on

}  // namespace

void dialog_main_ukt::ShowJobStatus()
{
    const _JobStatus_ job = g_PtrCtrl->Mirror(&CTavoMirror::m_JobStatus);
    const QString state = CUILanguage::get_gui_str(job.JobStatus != 0 ? GUI_STR_PRINTING : GUI_STR_PRINTED);
    ui->lblPrintJobSts->setText(QStringLiteral("%1 %2 / %3").arg(state).arg(job.TotalPrintedCount).arg(job.TotalJobCount));
    ui->lblTotalPrintJobSts->setText(CUILanguage::get_gui_str(GUI_STR_TOTAL_PRINTED) + QLatin1Char(' ') +
                                     QString::number(job.PowerTotalPageCount));
    if (job.TotalJobCount != 0) {
        ui->progressBar_JobSts->setMaximum(static_cast<int>(job.TotalJobCount));
        ui->progressBar_JobSts->setValue(static_cast<int>(job.TotalPrintedCount));
    } else {
        ui->progressBar_JobSts->setMaximum(JOB_BAR_IDLE_MAX);
        ui->progressBar_JobSts->setValue(0);
    }
}

void dialog_main_ukt::on_btnResetCount_clicked()
{
    g_PtrCtrl->InitJobStatus(INIT_JOB_COUNTS);
    ui->progressBar_JobSts->setMaximum(JOB_BAR_IDLE_MAX);
    ui->progressBar_JobSts->setValue(0);
}

void dialog_main_ukt::on_btnResetTotalCount_clicked()
{
    // The bar counts the job, not the total: it stays as it is.
    g_PtrCtrl->InitJobStatus(INIT_TOTAL_COUNT);
}
