// vorelradiobtdialog.h - a modal choice among up to five items.
//
// The opener sets its own window flags, setButtonItem(), setCheckedItem()
// with the current value, exec(), and then takes getCheckedItem() as the
// answer: choosing an item does not close the dialog, Close does, and exec()
// returns Rejected either way. The look is built in code (no form).
#ifndef TAVOLIN_VORELRADIOBTDIALOG_H
#define TAVOLIN_VORELRADIOBTDIALOG_H

#include <QDialog>
#include <QStringList>

class QPushButton;
class QRadioButton;

constexpr int RADIO_ITEM_COUNT = 5;

class vorelRadiobtDialog : public QDialog
{
    Q_OBJECT

public:
    explicit vorelRadiobtDialog(QWidget* parent = nullptr);

    // Shows the first `count` items, at most five and at most as many as the
    // list holds; the other choices are hidden.
    void setButtonItem(QStringList items, int count);
    // Checks item 0..4 and stores it; any other index changes nothing.
    void setCheckedItem(int index);
    int getCheckedItem() const { return m_iCheckedItem; }

    QRadioButton* m_pRadio[RADIO_ITEM_COUNT];
    QPushButton* m_pBtnClose;
    int m_iCheckedItem = 0;

private slots:
    void eventChange1();
    void eventClose();
};

#endif  // TAVOLIN_VORELRADIOBTDIALOG_H
