/*
 * Edits where the image is placed on the page. The constructor fills the top and left fields from
 * g_AppConfig and hides the bottom field. A click on a field opens the numeric pad and then clamps
 * what was typed. Save writes the values through Settings_update and asks the print server to
 * reload, and Default zeroes the fields and saves at once.
 */
#include "dialog_printposition.h"

#include <QDebug>

#include <algorithm>

#include "ctavoprinter.h"
#include "numkeydialog.h"
#include "korean_captions.h"
#include "margin_captions.h"
#include "panel_editions.h"
#include "range_notice.h"
#include "settings_app.h"
#include "ui_dialog_printposition.h"

dialog_printposition::dialog_printposition(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_printposition)
{
    ui->setupUi(this);

    ui->edtTopM->setText(QString::number(g_AppConfig.m_iImgTopOffset));
    ui->edtLeftM->setText(QString::number(g_AppConfig.m_iImgLeftOffset));
    ui->edtBottomM->setText(QString::number(g_AppConfig.m_iImgBottomM));
    // The bottom margin is loaded but hidden along with its label. Save writes 0 for it whatever
    // the field holds.
    ui->edtBottomM->hide();
    ui->label_11->hide();

    connect(ui->edtTopM, &vorelLineEdit::clicked, this, &dialog_printposition::run_keyboard_lineEdit1);
    connect(ui->edtLeftM, &vorelLineEdit::clicked, this, &dialog_printposition::run_keyboard_lineEdit3);
    connect(ui->edtTopOffsetFirstPage, &vorelLineEdit::clicked, this,
            &dialog_printposition::run_keyboard_topoffset1st);

    // Korean captions replace the form's English in EDITION_QAL_VOTE and whenever Korean is the
    // chosen language.
    if (g_AppConfig.m_iVendor == EDITION_QAL_VOTE || KoreanScreens())
        ShowKoreanMarginCaptions(ui);
}

dialog_printposition::~dialog_printposition()
{
    delete ui;
}

void dialog_printposition::EditOnPad(QLineEdit* field)
{
    // The pad is modal, so exec() returns only after the pad closes, and the clamp that follows
    // sees the final text.
    numkeyDialog pad(this);
    pad.setLineEdit(field);
    pad.exec();
    field->activateWindow();
}

int dialog_printposition::ClampOffset(QLineEdit* field)
{
    // A negative entry is as far off as one above the range: it takes the
    // nearer limit, 0, not the upper one.
    const QString typed = field->text();
    // toInt() gives 0 for text that is not a number. That 0 lies in range, so such text stays in
    // the field with no notice. By contrast, "75" becomes 50, is written back and is reported.
    const int entered = typed.toInt();
    const int value = std::clamp(entered, PRINT_OFFSET_MIN, PRINT_OFFSET_MAX);
    if (value != entered) {
        field->setText(QString::number(value));
        TellValueClamped(this, typed, PRINT_OFFSET_MIN, PRINT_OFFSET_MAX, value);
    }
    return value;
}

void dialog_printposition::run_keyboard_lineEdit1()
{
    EditOnPad(ui->edtTopM);
    const int value = ClampOffset(ui->edtTopM);
    qDebug("Set Top Margin = %d\n", value);
}

void dialog_printposition::run_keyboard_lineEdit3()
{
    EditOnPad(ui->edtLeftM);
    const int value = ClampOffset(ui->edtLeftM);
    qDebug("Set edtLeftM Margin = %d\n", value);
}

void dialog_printposition::run_keyboard_topoffset1st()
{
    EditOnPad(ui->edtTopOffsetFirstPage);
    const QString typed = ui->edtTopOffsetFirstPage->text();
    // Unlike ClampOffset, this rewrites the field even when the value is in range. So "007"
    // becomes "7", and text that is not a number becomes "0" without a notice.
    const int value = std::clamp(typed.toInt(), FIRST_PAGE_OFFSET_MIN, FIRST_PAGE_OFFSET_MAX);
    ui->edtTopOffsetFirstPage->setText(QString::number(value));
    if (value != typed.toInt())
        TellValueClamped(this, typed, FIRST_PAGE_OFFSET_MIN, FIRST_PAGE_OFFSET_MAX, value);
    qDebug("Set 1st Page Top Offset = %d\n", value);
}

void dialog_printposition::on_btnSave_clicked()
{
    // The values come from the fields' current text, so any text left that is not a number is
    // saved as 0.
    const int top = ui->edtTopM->text().toInt();
    const int left = ui->edtLeftM->text().toInt();
    const int first = ui->edtTopOffsetFirstPage->text().toInt();
    // Reloaded first: the print server may have written keys of its own
    // (the label length after a calibration) since the panel loaded them.
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_iImgTopOffset = top;
        s.m_iImgLeftOffset = left;
        s.m_iImgTopOffsetFirst = first;
        s.m_iImgTopM = 0;
        s.m_iImgLeftM = 0;
        s.m_iImgBottomM = 0;
        s.m_iImgRightM = 0;
    });
    // Word 0 carries the sub-command and the other words are 0. Without a link the settings are
    // still stored, but the server is not told.
    const int32_t request[4] = {DevSub_UpdateIniSettings, 0, 0, 0};
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevCmd(request, sizeof request);
}

void dialog_printposition::on_btnDefault_clicked()
{
    const QString zero = QStringLiteral("0");
    ui->edtTopM->setText(zero);
    ui->edtBottomM->setText(zero);
    ui->edtLeftM->setText(zero);
    ui->edtTopOffsetFirstPage->setText(zero);
    // Saving right away makes Default take effect without a separate press of Save.
    on_btnSave_clicked();
}

void dialog_printposition::on_btnClose_clicked()
{
    close();
}
