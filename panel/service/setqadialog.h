// setqadialog.h - the service editor of the QA block file (QA_FILE_PATH).
//
// Shows every item of the 184-byte block by its fixed label ("offset: name")
// and its value, lets the user change single values with the on-screen
// keyboard, and on request writes the whole block back and asks the print
// server to reload it (device sub-command 33). It works on the file only,
// never on the live block.
//
// The editor reads the file once at construction into a zero-filled buffer;
// every edit changes the buffer only. A save replaces the file by path (new
// file, fsync, rename, as every record file is written), so a copy that the
// print server put in place while the editor was open cannot take the save
// into a file nobody reads. A save that fails at any step says so, sends no
// reload and leaves the dialog open.
#ifndef TAVOLIN_SETQADIALOG_H
#define TAVOLIN_SETQADIALOG_H

#include <QByteArray>
#include <QDialog>
#include <QString>

namespace Ui {
class setQaDialog;
}

// Items of the block, the end marker "184: LastItem" included.
constexpr int QA_ITEM_COUNT = 142;
// Rows of the table: two items per row.
constexpr int QA_TABLE_ROWS = QA_ITEM_COUNT / 2;

class setQaDialog : public QDialog
{
    Q_OBJECT

public:
    explicit setQaDialog(QWidget* parent = nullptr);
    ~setQaDialog() override;

    // Byte offset and width of item `index` (0 beyond the list).
    static int getItemOffset(int index);
    static int getItemSize(int index);
    // The label of item `index` ("0: load_pos"), empty beyond the list.
    static QString getItemName(int index);
    // The value text of the item at `offset` with `size` bytes, as the
    // buffer holds it; empty past the block.
    QString getItemValueFromFile(int offset, int size) const;

    // The block being edited, zero-filled past what the file held.
    QByteArray m_QaBlock;

public slots:
    void on_tableWidget_cellClicked(int row, int column);
    void on_btSave_clicked();
    void on_btClose_clicked();

private:
    void initTableItem();
    // Parses `text` in the item's number form into the buffer (0 when it
    // does not parse in that form).
    void StoreValue(int offset, int size, const QString& text);

    Ui::setQaDialog* ui;
};

#endif  // TAVOLIN_SETQADIALOG_H
