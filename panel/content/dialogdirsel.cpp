/*
 * A folder chooser. The tree lists only folders under the current root, and one tap opens or shuts
 * a folder. The combo box switches the root between the printer storage and each USB mount found
 * at construction. Tree and combo clicks update m_strSelectedDir in logical form. Cancel clears it
 * before closing, so the caller reads an empty text as no choice.
 */
#include "dialogdirsel.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QTreeView>

#include "fileexplorer.h"
#include "listener.h"
#include "tavo_path.h"
#include "ui_dialogdirsel.h"
#include "usb_mounts.h"

DialogDirSel::DialogDirSel(QWidget* parent) : QDialog(parent), ui(new Ui::DialogDirSel)
{
    Q_INIT_RESOURCE(panel_filedlg);
    ui->setupUi(this);
    // The listener sees touches on the tree; the destructor removes it again.
    if (g_listener != nullptr)
        ui->treeView->viewport()->installEventFilter(g_listener);
    EnsurePrinterStorage();
    // This default stays the choice if Select is pressed without any click.
    m_strSelectedDir = QStringLiteral(PRINTER_STORAGE_DIR);

    m_pDirModel = new QFileSystemModel(this);
    SetUpFolderTree(ui->treeView, m_pDirModel, m_strSelectedDir);
    connect(ui->treeView, &QTreeView::clicked, this, [this] {
        const QModelIndex current = ui->treeView->currentIndex();
        ui->treeView->setExpanded(current, !ui->treeView->isExpanded(current));
    });

    StyleRootCombo(ui->comboBox);
    ui->comboBox->addItem(PrinterCaption(), m_strSelectedDir);
    for (const QString& mount : FindUsbStorage())
        ui->comboBox->addItem(QStringLiteral("USB:") + mount.mid(mount.lastIndexOf(QLatin1Char('/')) + 1), mount);
    SetEditionCaptions();
}

DialogDirSel::~DialogDirSel()
{
    if (g_listener != nullptr)
        ui->treeView->viewport()->removeEventFilter(g_listener);
    delete ui;
}

QStringList DialogDirSel::FindUsbStorage() const
{
    return FindUsbMounts();
}

void DialogDirSel::on_comboBox_activated(int index)
{
    const QString dir = ui->comboBox->itemData(index).toString();
    qDebug("%s %d", qPrintable(dir), index);
    m_strSelectedDir = dir;
    // Combo data is a logical path, and the model needs the file-system path.
    const QString fsDir = tavo::path(dir);
    m_pDirModel->setRootPath(fsDir);
    ui->treeView->setRootIndex(m_pDirModel->index(fsDir));
}

void DialogDirSel::on_treeView_clicked(QModelIndex index)
{
    if (index.isValid())
        m_strSelectedDir = tavo::logical(m_pDirModel->fileInfo(index).absoluteFilePath());
}

void DialogDirSel::on_btSelect_clicked()
{
    close();
}

void DialogDirSel::on_btCancel_clicked()
{
    m_strSelectedDir.clear();
    close();
}
