// dialog_messagebox.h - one text and a CLOSE button.
#ifndef TAVOLIN_DIALOG_MESSAGEBOX_H
#define TAVOLIN_DIALOG_MESSAGEBOX_H

#include <QDialog>
#include <QString>

namespace Ui {
class Dialog_MessageBox;
}

class Dialog_MessageBox : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_MessageBox(QWidget* parent = nullptr);
    ~Dialog_MessageBox() override;

    void setMessageBoxText(const QString& text);

    QString m_strText;   // the text shown; null until one is set

private slots:
    void on_btnOK_clicked();

private:
    Ui::Dialog_MessageBox* ui;
};

#endif  // TAVOLIN_DIALOG_MESSAGEBOX_H
