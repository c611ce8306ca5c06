// dialogdirsel.h - the destination-folder chooser of the file explorer's
// CopyTo.
//
// Opens on the printer's storage "/home/root/download" (created when
// missing), which is also the choice until the user picks another: a root of
// the combo box (the storage, or a stick as "USB:<name>") or a folder of the
// tree. Its roots are read once, at construction. Select keeps the choice,
// Cancel empties it; get_sel_dir() returns it (a logical path).
#ifndef TAVOLIN_DIALOGDIRSEL_H
#define TAVOLIN_DIALOGDIRSEL_H

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class QFileSystemModel;

namespace Ui {
class DialogDirSel;
}

class DialogDirSel : public QDialog
{
    Q_OBJECT

public:
    explicit DialogDirSel(QWidget* parent = nullptr);
    ~DialogDirSel() override;

    QString get_sel_dir() const { return m_strSelectedDir; }
    QStringList FindUsbStorage() const;

private slots:
    void on_btSelect_clicked();
    void on_btCancel_clicked();
    void on_treeView_clicked(QModelIndex index);
    void on_comboBox_activated(int index);

private:
    void SetEditionCaptions();
    static QString PrinterCaption();

    Ui::DialogDirSel* ui;
    QFileSystemModel* m_pDirModel = nullptr;
    QString m_strSelectedDir;
};

#endif  // TAVOLIN_DIALOGDIRSEL_H
