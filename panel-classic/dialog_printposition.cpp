/*
 * Edits three image margins held in g_AppConfig. Field taps go through EnterMargin, which only
 * corrects the field text. Save reads the three texts, stores them and asks the print server to
 * reload its settings; Default writes 0 into every field and then saves the same way.
 */
#include "dialog_printposition.h"

#include <QDebug>

#include "ctavoprinter.h"
#include "margin_entry.h"
#include "margin_captions.h"
#include "panel_editions.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "ui_dialog_printposition.h"

dialog_printposition::dialog_printposition(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_printposition)
{
    ui->setupUi(this);

    ui->edtTopM->setText(QString::number(g_AppConfig.m_iImgTopM));
    ui->edtBottomM->setText(QString::number(g_AppConfig.m_iImgBottomM));
    ui->edtLeftM->setText(QString::number(g_AppConfig.m_iImgLeftM));

    connect(ui->edtTopM, &vorelLineEdit::clicked, this, &dialog_printposition::run_keyboard_lineEdit1);
    connect(ui->edtBottomM, &vorelLineEdit::clicked, this, &dialog_printposition::run_keyboard_lineEdit2);
    connect(ui->edtLeftM, &vorelLineEdit::clicked, this, &dialog_printposition::run_keyboard_lineEdit3);

    if (g_AppConfig.m_iVendor == EDITION_QAL_VOTE)
        ShowKoreanMarginCaptions(ui);
}

dialog_printposition::~dialog_printposition()
{
    delete ui;
}

void dialog_printposition::run_keyboard_lineEdit1()
{
    // The value EnterMargin returns is not kept; Save reads the field text later.
    EnterMargin(this, ui->edtTopM, "Set Top Margin = %d\n");
}

void dialog_printposition::run_keyboard_lineEdit2()
{
    EnterMargin(this, ui->edtBottomM, "Set edtBottomM Margin = %d\n");
}

void dialog_printposition::run_keyboard_lineEdit3()
{
    EnterMargin(this, ui->edtLeftM, "Set edtLeftM Margin = %d\n");
}

void dialog_printposition::on_btnSave_clicked()
{
    // Texts are read as they stand; after an entry, EnterMargin has already replaced an
    // out-of-range value with MARGIN_MAX.
    const int top = ui->edtTopM->text().toInt();
    const int bottom = ui->edtBottomM->text().toInt();
    const int left = ui->edtLeftM->text().toInt();
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_iImgTopM = top;
        s.m_iImgBottomM = bottom;
        s.m_iImgLeftM = left;
    });
    // The three words after the sub-command are sent as 0.
    const int32_t request[4] = {DevSub_UpdateIniSettings, 0, 0, 0};
    // Without a printer control the margins are still stored; only the reload request is skipped.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevCmd(request, sizeof request);
}

void dialog_printposition::on_btnDefault_clicked()
{
    const QString zero = QStringLiteral("0");
    ui->edtTopM->setText(zero);
    ui->edtBottomM->setText(zero);
    ui->edtLeftM->setText(zero);
    // Default stores and sends at once, unlike the field entries.
    on_btnSave_clicked();
}

void dialog_printposition::on_btnClose_clicked()
{
    close();
}
