// dialog_brisfunc.h - the BRISALTO vendor function's screen: a fixed menu of
// eight items, each a thumbnail with a button under it. A button prints its
// item's full picture (1181 x 600, compiled in) as one page with the header
// of the printer settings, without start or end of document, and locks the
// eight item buttons for 6 s (the time seam's); Exit stays usable.
//
// A print is refused with a message, and nothing sent or locked, when the
// last status reply's printer state is neither ready (1) nor printing (2).
// The lock is time only: it does not follow the print.
#ifndef TAVOLIN_DIALOG_BRISFUNC_H
#define TAVOLIN_DIALOG_BRISFUNC_H

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;

namespace Ui {
class dialog_brisfunc;
}

// How long the item buttons stay locked after a print, before CPanelTime.
constexpr int BRIS_PRINT_LOCK_MS = 6000;

class dialog_brisfunc : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_brisfunc(QWidget* parent = nullptr);
    ~dialog_brisfunc() override;

    // Checks the printer and prints the picture at the resource `path`.
    void print_res(QString path);

    // The resource path of item `item`'s (1..8) full picture and thumbnail.
    static QString ItemPicture(int item);
    static QString ItemThumbnail(int item);

private slots:
    void WaitPrintTimer();
    void on_btnExit_clicked();
    void on_btnItem1_clicked();
    void on_btnItem2_clicked();
    void on_btnItem3_clicked();
    void on_btnItem4_clicked();
    void on_btnItem5_clicked();
    void on_btnItem6_clicked();
    void on_btnItem7_clicked();
    void on_btnItem8_clicked();

private:
    QList<QPushButton*> ItemButtons() const;
    void SetItemsEnabled(bool enabled);

    Ui::dialog_brisfunc* ui;
};

#endif  // TAVOLIN_DIALOG_BRISFUNC_H
