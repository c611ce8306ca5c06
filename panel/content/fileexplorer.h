// fileexplorer.h - the touch dialog that picks a picture or PDF file.
//
// Roots: the printer's storage "/home/root/download" (created when missing)
// and every USB stick of "/etc/mtab". A folder tree of the chosen root on the
// left, the picture and PDF files of the chosen folder on the right, an
// optional preview; CopyTo (into a folder picked in DialogDirSel, never over
// an existing file) and Delete (without asking). Every second the mount table
// is read again; when its USB state changes the views are rebuilt on the
// first stick (or the storage) and the choice is cleared.
//
// Paths kept, shown and returned are logical; the models work on the mapped
// paths (tavo_path.h). Callers: construct with their widget as parent, give
// the window flags Qt::Dialog | Qt::FramelessWindowHint |
// Qt::CustomizeWindowHint, exec() modally, read get_open_file() (empty: no
// choice); PickPictureFile (image_tab.h) does all that.
//
// The parts the older build changes live in files of their own, so that it
// can replace each alone: the rebuild trigger (fileexplorer_trigger.cpp), the
// captions (fileexplorer_captions.cpp) and the preview
// (fileexplorer_preview.cpp); the form is fileexplorer.ui.
#ifndef TAVOLIN_FILEEXPLORER_H
#define TAVOLIN_FILEEXPLORER_H

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class QFileSystemModel;
class QTimer;

namespace Ui {
class fileexplorer;
}

// The printer's own storage, the first root of both file dialogs.
#define PRINTER_STORAGE_DIR "/home/root/download"
// The USB poll of the explorer, before CPanelTime's divisor.
constexpr int FILEEXPLORER_POLL_MS = 1000;
// The preview at 72 dpi: a page at the size it is printed on screen.
constexpr int FILEEXPLORER_PREVIEW_DPI = 72;

class fileexplorer : public QDialog
{
    Q_OBJECT

public:
    explicit fileexplorer(QWidget* parent = nullptr);
    ~fileexplorer() override;

    QString get_open_file() const { return m_strSelectedFile; }
    QStringList FindUsbStorage() const;

public slots:
    void slot_UpdateUI();
    void display_thumbnail(QString filename);

private slots:
    void on_treeView_clicked(QModelIndex index);
    void on_listView_clicked(QModelIndex index);
    void on_comboBox_activated(int index);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    // The preview switch, where the form has one: connected by
    // ConnectPreviewSwitch, not by name, so that a form without it leaves no
    // slot unmatched.
    void PreviewSwitched(int state);

private:
    // The state the rebuild compares: the number of sticks here.
    static int UsbState(const QStringList& mounts);
    // Captions and button styles of the edition; the root caption.
    void SetEditionCaptions();
    void ConnectPreviewSwitch();
    static QString PrinterCaption();
    void ClearChoice();
    // Both views rooted at a logical folder.
    void SetViewRoots(const QString& logicalDir);
    void SetListRoot(const QString& fsDir);

    Ui::fileexplorer* ui;
    QFileSystemModel* m_pDirModel = nullptr;
    QFileSystemModel* m_pFileModel = nullptr;
    QString m_strSelectedFile;
    QTimer* m_pUsbTimer = nullptr;
    int m_iUsbCount = -1;
    int m_iPreviewState = 0;
    bool m_bTreeToggleConnected = false;
};

// Creates the printer's storage folder with its parents when missing.
void EnsurePrinterStorage();
// A folder model and a tree over it, rooted at the logical `rootDir`, styled
// as both file dialogs show their trees. `model` replaces the tree's model.
void SetUpFolderTree(class QTreeView* tree, QFileSystemModel* model, const QString& rootDir);
// Combo box style of both dialogs and its plain list pop-up.
void StyleRootCombo(class QComboBox* combo);

#endif  // TAVOLIN_FILEEXPLORER_H
