#include "dialog_brisfunc.h"

#include <QImage>
#include <QPushButton>
#include <QTimer>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "message_box.h"
#include "touch_area.h"
#include "ui_dialog_brisfunc.h"

namespace {

// Printer states in which a page is taken.
constexpr uint8_t STATE_READY = 1;
constexpr uint8_t STATE_PRINTING = 2;

const char kRefusedText[] = "<font size = 15> Printer can not print. Check Printer Status!. </font>";

}  // namespace

dialog_brisfunc::dialog_brisfunc(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_brisfunc)
{
    // The menu's pictures are in a static library's resources.
    Q_INIT_RESOURCE(panel_demo);
    ui->setupUi(this);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

dialog_brisfunc::~dialog_brisfunc()
{
    delete ui;
}

QString dialog_brisfunc::ItemPicture(int item)
{
    return QStringLiteral(":/img_bris/item%1.jpg").arg(item);
}

QString dialog_brisfunc::ItemThumbnail(int item)
{
    return QStringLiteral(":/img_bris/menu/item%1.jpg").arg(item);
}

QList<QPushButton*> dialog_brisfunc::ItemButtons() const
{
    return {ui->btnItem1, ui->btnItem2, ui->btnItem3, ui->btnItem4,
            ui->btnItem5, ui->btnItem6, ui->btnItem7, ui->btnItem8};
}

void dialog_brisfunc::SetItemsEnabled(bool enabled)
{
    for (QPushButton* button : ItemButtons())
        button->setEnabled(enabled);
}

void dialog_brisfunc::print_res(QString path)
{
    // The state of the last status reply of the main screen's poll.
    const uint8_t state = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState;
    if (state != STATE_READY && state != STATE_PRINTING) {
        RunStyledMessage(QString::fromLatin1(kRefusedText));
        return;
    }
    SetItemsEnabled(false);
    // Dropped with the dialog when it closes during the lock.
    QTimer::singleShot(CPanelTime::Ms(BRIS_PRINT_LOCK_MS), this, &dialog_brisfunc::WaitPrintTimer);

    const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB888);
    g_PtrCtrl->PrintImageSimple(picture);
}

void dialog_brisfunc::WaitPrintTimer()
{
    SetItemsEnabled(true);
}

void dialog_brisfunc::on_btnExit_clicked()
{
    close();
}

void dialog_brisfunc::on_btnItem1_clicked()
{
    print_res(ItemPicture(1));
}

void dialog_brisfunc::on_btnItem2_clicked()
{
    print_res(ItemPicture(2));
}

void dialog_brisfunc::on_btnItem3_clicked()
{
    print_res(ItemPicture(3));
}

void dialog_brisfunc::on_btnItem4_clicked()
{
    print_res(ItemPicture(4));
}

void dialog_brisfunc::on_btnItem5_clicked()
{
    print_res(ItemPicture(5));
}

void dialog_brisfunc::on_btnItem6_clicked()
{
    print_res(ItemPicture(6));
}

void dialog_brisfunc::on_btnItem7_clicked()
{
    print_res(ItemPicture(7));
}

void dialog_brisfunc::on_btnItem8_clicked()
{
    print_res(ItemPicture(8));
}
