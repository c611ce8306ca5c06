/*
 * Shows one page preview at a time from a CPageSource it owns. Every change of page, including the
 * first one after setPageSource, goes through setPageNum, which clamps the index, renders and
 * scales the preview, and re-enables the buttons. OK drops the source and closes, and the opener
 * then reads GetPageIdx.
 */
#include "page_select_dialog.h"
#include "ui_page_select_dialog.h"

#include <QApplication>
#include <QPixmap>

page_select_dialog::page_select_dialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::page_select_dialog)
{
    Q_INIT_RESOURCE(panel_core);   // the loading picture lives in the panel's static library
    ui->setupUi(this);
    // The loading picture stays hidden until a slow source renders a page.
    ui->label_2->hide();
    // The opener destroys the dialog after reading the page index.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QStringLiteral(
        "QDialog{border:1px solid;border-color:gray;background-color: rgb(255, 248, 228);}"));
    // Centred on the 1024 x 600 screen.
    move(QPoint(512, 300) - geometry().center() + pos());
}

page_select_dialog::~page_select_dialog()
{
    delete ui;
}

void page_select_dialog::setImageReader(QImageReader* reader)
{
    setPageSource(std::unique_ptr<CPageSource>(new CImageReaderPageSource(reader)));
}

void page_select_dialog::setPageSource(std::unique_ptr<CPageSource> source)
{
    m_pSource = std::move(source);
    m_iSourceKind = m_pSource ? m_pSource->Kind() : PAGE_SOURCE_NONE;
    setPageNum(m_pSource ? m_pSource->PageCount() : 0, 0);
}

void page_select_dialog::setPageNum(int count, int index)
{
    // With count 5, index 7 becomes 4 and -1 becomes 0, so + on the last page and - on the first
    // page leave the page where it is.
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = 0;
    m_iPageCount = count;
    m_iPageIdx = index;
    ui->PageNumLabel->setText(QStringLiteral("%1/%2").arg(index + 1).arg(count));

    // Rendering blocks the GUI thread; no second step may start meanwhile.
    EnableButtons(false);
    if (m_pSource) {
        if (m_pSource->SlowPreview()) {
            ui->label_2->show();
            // repaint draws the loading picture at once, because the render below blocks the event
            // loop.
            repaint();
        }
        const QImage page = m_pSource->Preview(index);
        ui->label->setAlignment(Qt::AlignCenter);
        // A page that cannot be read clears the label instead of leaving the previous page on
        // show.
        if (page.isNull())
            ui->label->setPixmap(QPixmap());
        else
            ui->label->setPixmap(QPixmap::fromImage(
                page.scaled(ui->label->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        ui->label_2->hide();
    }
    // Presses that queued up during the render are handled here while the buttons are still
    // disabled, so they have no effect.
    QApplication::processEvents();
    EnableButtons(true);
}

void page_select_dialog::EnableButtons(bool enable)
{
    ui->pushButton->setEnabled(enable);
    ui->pushButton_2->setEnabled(enable);
    ui->pushButton_3->setEnabled(enable);
}

void page_select_dialog::on_pushButton_clicked()
{
    setPageNum(m_iPageCount, m_iPageIdx + 1);
}

void page_select_dialog::on_pushButton_2_clicked()
{
    setPageNum(m_iPageCount, m_iPageIdx - 1);
}

void page_select_dialog::on_pushButton_3_clicked()
{
    // The source is the caller's to delete once the dialog returns.
    m_pSource.reset();
    close();
}
