/*
 * A file browser over the printer storage and USB mounts, plus the shared helpers the folder
 * chooser uses. A timer polls the mounts. Whenever UsbState changes, the explorer rebuilds both
 * models, the root combo box and the view roots, and drops the current choice. The tree picks a
 * folder, and the list shows its picture and PDF files. A list tap sets m_strSelectedFile, as a
 * logical path, which the close, copy and delete buttons act on. One close button keeps the choice
 * and the other clears it. Copy asks DialogDirSel for a destination.
 */
#include "fileexplorer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <unistd.h>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "dialogdirsel.h"
#include "listener.h"
#include "screen_shade.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_fileexplorer.h"
#include "usb_mounts.h"

namespace {

const char kScrollBarStyle[] = "QScrollBar:vertical { width: 30px; }";
const char kTreeItemStyle[] = "QTreeView::item { height: 50px; }";
const char kListItemStyle[] = "QListView::item { padding: 20px }";
const char kComboStyle[] = "QComboBox QAbstractItemView::item { min-height: 50px; min-width: 50px; }";
constexpr int TREE_ICON_SIZE = 30;

QStringList PictureFilters()
{
    return {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.svg", "*.pdf", "*.tiff", "*.tif"};
}

}  // namespace

void EnsurePrinterStorage()
{
    // mkpath creates missing parents and succeeds when the folder already exists.
    QDir().mkpath(tavo::path(QStringLiteral(PRINTER_STORAGE_DIR)));
}

void SetUpFolderTree(QTreeView* tree, QFileSystemModel* model, const QString& rootDir)
{
    const QString fsRoot = tavo::path(rootDir);
    // Only folders are listed, without . and ...
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model->setRootPath(fsRoot);
    tree->setStyleSheet(QString::fromLatin1(kTreeItemStyle));
    tree->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    tree->setIconSize(QSize(TREE_ICON_SIZE, TREE_ICON_SIZE));
    // Double-click expansion is off because both dialogs toggle expansion on a single click.
    tree->setExpandsOnDoubleClick(false);
    QAbstractItemModel* old = tree->model();
    tree->setModel(model);
    // The old model is deleted only if it has a parent and is not the new one. The deletion is
    // deferred until control returns to the event loop.
    if (old != nullptr && old != model && old->parent() != nullptr)
        old->deleteLater();
    tree->setRootIndex(model->index(fsRoot));
    // Column 0 holds the name; the size, type and date columns are hidden.
    for (int column = 1; column < model->columnCount(); ++column)
        tree->hideColumn(column);
}

void StyleRootCombo(QComboBox* combo)
{
    combo->setStyleSheet(QString::fromLatin1(kComboStyle));
    // The combo box becomes the parent of the new list view.
    combo->setView(new QListView(combo));
}

fileexplorer::fileexplorer(QWidget* parent) : QDialog(parent), ui(new Ui::fileexplorer)
{
    Q_INIT_RESOURCE(panel_filedlg);
    ui->setupUi(this);
    if (g_listener != nullptr) {
        ui->treeView->viewport()->installEventFilter(g_listener);
        ui->listView->viewport()->installEventFilter(g_listener);
    }
    // The views are not built here. They are built on the first timer tick whose UsbState differs
    // from this -1.
    m_iUsbCount = -1;
    // Compared with Qt::Checked when a file is tapped; 0 is Qt::Unchecked.
    m_iPreviewState = 0;
    m_pUsbTimer = new QTimer(this);
    connect(m_pUsbTimer, &QTimer::timeout, this, &fileexplorer::slot_UpdateUI);
    m_pUsbTimer->start(CPanelTime::Ms(FILEEXPLORER_POLL_MS));
    SetEditionCaptions();
    ConnectPreviewSwitch();
    // "Show Preview" is hit across a finger's height and shown whole.
    WidenHitAreas(this);
    FitCaptions(this);
}

fileexplorer::~fileexplorer()
{
    if (g_listener != nullptr) {
        ui->treeView->viewport()->removeEventFilter(g_listener);
        ui->listView->viewport()->removeEventFilter(g_listener);
    }
    delete ui;
}

QStringList fileexplorer::FindUsbStorage() const
{
    return FindUsbMounts();
}

void fileexplorer::ClearChoice()
{
    // Any change of folder or root drops the file choice and the name shown.
    m_strSelectedFile.clear();
    ui->label_2->clear();
}

void fileexplorer::SetListRoot(const QString& fsDir)
{
    m_pFileModel->setRootPath(fsDir);
    ui->listView->setRootIndex(m_pFileModel->index(fsDir));
}

void fileexplorer::SetViewRoots(const QString& logicalDir)
{
    const QString fsDir = tavo::path(logicalDir);
    m_pDirModel->setRootPath(fsDir);
    ui->treeView->setRootIndex(m_pDirModel->index(fsDir));
    SetListRoot(fsDir);
}

void fileexplorer::slot_UpdateUI()
{
    const QStringList mounts = FindUsbStorage();
    const int state = UsbState(mounts);
    // When the USB state is unchanged, the views keep the user's folder and choice.
    if (state == m_iUsbCount)
        return;
    m_iUsbCount = state;
    ClearChoice();
    EnsurePrinterStorage();
    const QString storage = QStringLiteral(PRINTER_STORAGE_DIR);

    // The previous folder model is not deleted here. SetUpFolderTree schedules the tree's old
    // model for deletion.
    m_pDirModel = new QFileSystemModel(this);
    SetUpFolderTree(ui->treeView, m_pDirModel, storage);
    if (!m_bTreeToggleConnected) {
        // Once, so that one tap toggles once however often the models change.
        connect(ui->treeView, &QTreeView::clicked, this, [this] {
            const QModelIndex current = ui->treeView->currentIndex();
            ui->treeView->setExpanded(current, !ui->treeView->isExpanded(current));
        });
        m_bTreeToggleConnected = true;
    }

    // The old file model stays alive until the list holds the new one.
    QFileSystemModel* oldFiles = m_pFileModel;
    m_pFileModel = new QFileSystemModel(this);
    m_pFileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_pFileModel->setNameFilters(PictureFilters());
    // Files that do not match the filters are hidden rather than greyed out.
    m_pFileModel->setNameFilterDisables(false);
    m_pFileModel->setRootPath(tavo::path(storage));
    ui->listView->setStyleSheet(QString::fromLatin1(kListItemStyle));
    ui->listView->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    ui->listView->setModel(m_pFileModel);
    ui->listView->setRootIndex(m_pFileModel->index(tavo::path(storage)));
    if (oldFiles != nullptr)
        oldFiles->deleteLater();

    ui->comboBox->clear();
    StyleRootCombo(ui->comboBox);
    ui->comboBox->addItem(PrinterCaption(), storage);
    // Mounts are captioned by position, so the second mount is "USB1:".
    for (int i = 0; i < mounts.size(); ++i)
        ui->comboBox->addItem(QStringLiteral("USB%1:").arg(i), mounts[i]);

    // The first stick is shown and selected at combo index 1. Without one, the storage at index 0
    // stays, and the views already show it.
    if (!mounts.isEmpty()) {
        qInfo("[RIR][INFO]%s:  usb file path = %s", "slot_UpdateUI", qPrintable(mounts.first()));
        SetViewRoots(mounts.first());
        ui->comboBox->setCurrentIndex(1);
    } else {
        ui->comboBox->setCurrentIndex(0);
    }
}

void fileexplorer::on_comboBox_activated(int index)
{
    const QString dir = ui->comboBox->itemData(index).toString();
    qDebug("%s %d", qPrintable(dir), index);
    ClearChoice();
    // With an empty item or no models yet (before the first tick), only the choice is cleared.
    if (m_pDirModel != nullptr && !dir.isEmpty())
        SetViewRoots(dir);
}

void fileexplorer::on_treeView_clicked(QModelIndex index)
{
    ClearChoice();
    // Only the list root follows the tree click; the tree keeps its root.
    if (m_pDirModel != nullptr && index.isValid())
        SetListRoot(m_pDirModel->fileInfo(index).absoluteFilePath());
}

void fileexplorer::on_listView_clicked(QModelIndex index)
{
    // A tap on a folder or on no item clears the choice instead of selecting.
    if (m_pFileModel == nullptr || !index.isValid() || m_pFileModel->isDir(index)) {
        ClearChoice();
        return;
    }
    m_strSelectedFile = tavo::logical(m_pFileModel->fileInfo(index).absoluteFilePath());
    ui->label_2->setText(m_strSelectedFile.mid(m_strSelectedFile.lastIndexOf(QLatin1Char('/')) + 1));
    // The thumbnail is drawn only while the preview switch is checked.
    if (m_iPreviewState == Qt::Checked)
        display_thumbnail(m_strSelectedFile);
}

void fileexplorer::on_pushButton_clicked()
{
    close();
}

void fileexplorer::on_pushButton_2_clicked()
{
    m_strSelectedFile.clear();
    close();
}

void fileexplorer::on_pushButton_3_clicked()
{
    // Copy does nothing without a chosen file.
    if (m_strSelectedFile.isEmpty())
        return;
    QString dir;
    {
        // The chooser is narrower than the explorer: the explorer's own
        // buttons beside it are veiled while it is up.
        CScreenShade shade(this);
        DialogDirSel chooser(this);
        chooser.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        chooser.setAttribute(Qt::WA_DeleteOnClose, false);
        chooser.setModal(true);
        chooser.exec();
        // Read inside the block, because the chooser and the shade are destroyed when it ends.
        dir = chooser.get_sel_dir();
    }
    if (!dir.isEmpty()) {
        const QString name = m_strSelectedFile.mid(m_strSelectedFile.lastIndexOf(QLatin1Char('/')) + 1);
        // A destination of /home/root/download and a file named a.png give
        // /home/root/download/a.png.
        const QString target = dir + QLatin1Char('/') + name;
        qDebug("%s", qPrintable(target));
        // QFile::copy never overwrites an existing file.
        QFile::copy(tavo::path(m_strSelectedFile), tavo::path(target));
        ::sync();
    }
}

void fileexplorer::on_pushButton_4_clicked()
{
    if (m_strSelectedFile.isEmpty())
        return;
    // The deletion, like the copy, is followed by sync, which flushes it to disk.
    QFile::remove(tavo::path(m_strSelectedFile));
    // Resetting the list root to the file's folder reloads the list without the deleted file.
    SetListRoot(tavo::path(QFileInfo(m_strSelectedFile).path()));
    // The choice is cleared last because the two lines above still read it.
    ClearChoice();
    ::sync();
}
