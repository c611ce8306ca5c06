// The Ukt screen's offsets tab: where the image sits on the label, in tenths
// of a millimetre. The print server applies the offsets to the pages it
// prepares and makes the first-page offset the load position of a job's
// first label. The margin group is hidden; its fields are still saved, and
// every activation of the tab sets them to 0.
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "numkeydialog.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "ui_dialog_main_ukt.h"
#include "ukt_pad_entry.h"

#include <algorithm>

namespace {

constexpr int OFFSET_MAX = 200;          // horizontal and vertical offset
constexpr int FIRST_PAGE_OFFSET_MIN = -100;
constexpr int FIRST_PAGE_OFFSET_MAX = 100;
constexpr int MARGIN_MAX = 50;

const char kUnitSuffix[] = " (1/10 mm)";

// A horizontal or vertical offset: 200 and above, or negative, is 200. The
// field always shows the value in decimal, so "007" becomes "7".
int ClampOffset(QLineEdit* field)
{
    int value = UktPadValue(field);
    if (UktPadAbove(value, OFFSET_MAX - 1))
        value = OFFSET_MAX;
    UktPadSettle(field, value, 0, OFFSET_MAX);
    UktPadShow(field, value);
    return value;
}

// A margin: above 50, or negative, is 50; the field changes only then.
int ClampMargin(QLineEdit* field)
{
    int value = UktPadValue(field);
    if (UktPadAbove(value, MARGIN_MAX))
        value = MARGIN_MAX;
    UktPadSettle(field, value, 0, MARGIN_MAX);
    return value;
}

}  // namespace

void dialog_main_ukt::EditOnPad(QLineEdit* field)
{
    numkeyDialog pad(this);
    pad.setLineEdit(field);
    pad.exec();
    field->activateWindow();
}

void dialog_main_ukt::ConnectOffsetsTab()
{
    connect(ui->edtTopOffset, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_topoffset);
    connect(ui->edtLeftOffset, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_leftoffset);
    connect(ui->edtTopOffsetFirstPage, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_topoffset1st);
}

void dialog_main_ukt::RefreshOffsetsTab()
{
    qInfo("[RIR][INFO]%s: g_AppConfig.m_iLanguage = %d", "on_tabWidget_currentChanged", g_AppConfig.m_iLanguage);
    ui->tab2_lbl_desc1->setText(CUILanguage::get_gui_str(GUI_STR_INPUT_UNIT) + QLatin1String(kUnitSuffix));
    ui->tab2_lbl_hOffset->setText(CUILanguage::get_gui_str(GUI_STR_H_OFFSET));
    ui->tab2_lbl_vOffset->setText(CUILanguage::get_gui_str(GUI_STR_V_OFFSET));
    ui->tab2_lbl_vOffset1st->setText(CUILanguage::get_gui_str(GUI_STR_V_OFFSET_PAGE1));
    UktPadShow(ui->edtTopOffset, g_AppConfig.m_iImgTopOffset);
    UktPadShow(ui->edtLeftOffset, g_AppConfig.m_iImgLeftOffset);
    UktPadShow(ui->edtTopOffsetFirstPage, g_AppConfig.m_iImgTopOffsetFirst);
    // The margin group is hidden: whatever the store holds, a save writes 0.
    for (QLineEdit* margin : {static_cast<QLineEdit*>(ui->edtTopM), static_cast<QLineEdit*>(ui->edtBottomM),
                              static_cast<QLineEdit*>(ui->edtLeftM), static_cast<QLineEdit*>(ui->edtRightM)})
        margin->setText(QStringLiteral("0"));
}

void dialog_main_ukt::run_keyboard_leftoffset()
{
    EditOnPad(ui->edtLeftOffset);
    qDebug("Set Left Offset = %d\n", ClampOffset(ui->edtLeftOffset));
}

void dialog_main_ukt::run_keyboard_topoffset()
{
    EditOnPad(ui->edtTopOffset);
    qDebug("Set Top Offset = %d\n", ClampOffset(ui->edtTopOffset));
}

void dialog_main_ukt::run_keyboard_topoffset1st()
{
    EditOnPad(ui->edtTopOffsetFirstPage);
    const int value =
        std::clamp(UktPadValue(ui->edtTopOffsetFirstPage), FIRST_PAGE_OFFSET_MIN, FIRST_PAGE_OFFSET_MAX);
    UktPadSettle(ui->edtTopOffsetFirstPage, value, FIRST_PAGE_OFFSET_MIN, FIRST_PAGE_OFFSET_MAX);
    UktPadShow(ui->edtTopOffsetFirstPage, value);
    qDebug("Set 1st Page Top Offset = %d\n", value);
}

void dialog_main_ukt::run_keyboard_lineEdit1()
{
    EditOnPad(ui->edtTopM);
    qDebug("Set Top Margin = %d\n", ClampMargin(ui->edtTopM));
}

void dialog_main_ukt::run_keyboard_lineEdit3()
{
    EditOnPad(ui->edtBottomM);
    qDebug("Set edtBottomM Margin = %d\n", ClampMargin(ui->edtBottomM));
}

void dialog_main_ukt::run_keyboard_lineEdit4()
{
    EditOnPad(ui->edtLeftM);
    qDebug("Set edtLeftM Margin = %d\n", ClampMargin(ui->edtLeftM));
}

void dialog_main_ukt::run_keyboard_rightmargin()
{
    EditOnPad(ui->edtRightM);
    qDebug("Set edtRightM Margin = %d\n", ClampMargin(ui->edtRightM));
}

void dialog_main_ukt::on_btnSave_clicked()
{
    qInfo("[APP][INFO]%s: TAB2 Save Button Start", "on_btnSave_clicked");
    const int topMargin = UktPadValue(ui->edtTopM);
    const int bottomMargin = UktPadValue(ui->edtBottomM);
    const int leftMargin = UktPadValue(ui->edtLeftM);
    const int rightMargin = UktPadValue(ui->edtRightM);
    const int top = UktPadValue(ui->edtTopOffset);
    const int left = UktPadValue(ui->edtLeftOffset);
    const int first = UktPadValue(ui->edtTopOffsetFirstPage);
    // Reloaded first: the print server writes keys of its own (the label
    // length after a calibration) that the copy loaded at the tab change
    // does not hold.
    g_AppConfig.Settings_update([&](settings_app& s) {
        s.m_iImgTopM = topMargin;
        s.m_iImgBottomM = bottomMargin;
        s.m_iImgLeftM = leftMargin;
        s.m_iImgRightM = rightMargin;
        s.m_iImgTopOffset = top;
        s.m_iImgLeftOffset = left;
        s.m_iImgTopOffsetFirst = first;
    });
    // After the files are written: the server re-reads them on this request.
    const int32_t request[4] = {DevSub_UpdateIniSettings, 0, 0, 0};
    g_PtrCtrl->DevCmd(request, sizeof request);
}

void dialog_main_ukt::on_btnDefault_clicked()
{
    const QString zero = QStringLiteral("0");
    for (QLineEdit* field : {static_cast<QLineEdit*>(ui->edtTopM), static_cast<QLineEdit*>(ui->edtBottomM),
                             static_cast<QLineEdit*>(ui->edtLeftM), static_cast<QLineEdit*>(ui->edtRightM),
                             static_cast<QLineEdit*>(ui->edtTopOffsetFirstPage),
                             static_cast<QLineEdit*>(ui->edtLeftOffset), static_cast<QLineEdit*>(ui->edtTopOffset)})
        field->setText(zero);
    on_btnSave_clicked();
}
