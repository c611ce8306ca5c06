// idcarddialog.h - the visitor badge without a camera.
//
// The creator hands over the visitor's photo and, optionally, a code; a
// scanner can also type a code into the line edit. The code picks a visitor
// file in "./idcard/" of the working directory, whose sections fill the badge
// over the standard template; the badge is grabbed from the screen and stored
// in the print server's image slot 0. Print prints the badge as shown.
#ifndef TAVOLIN_IDCARDDIALOG_H
#define TAVOLIN_IDCARDDIALOG_H

#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;

namespace Ui {
class idcarddialog;
}

class idcarddialog : public QDialog
{
    Q_OBJECT

public:
    idcarddialog(QPixmap photo, QString code, QDialog* parent = nullptr);
    ~idcarddialog() override;

    // The visitor file of a code ("./idcard/idcard_test10.txt" for any code
    // not in the table, the empty one included).
    static QString VisitorFile(const QString& code);
    // The visitor file's name, ID number, issue and expiry dates in the four
    // labels of `screen`, whose captions are then fitted; false when the file
    // cannot be read, the labels unchanged. The ID card and the camera
    // screens show a visitor alike.
    static bool ShowVisitorData(QWidget* screen, const QString& path, QLabel* name, QLabel* idno, QLabel* issued,
                                QLabel* expires);

    // Runs the print process for the constructor's code once control is back
    // in the event loop; returns 1.
    int setStartPrinter(int value);
    bool Load_Data(QString path);

signals:
    void signal_putImage();
    void signal_start_printprocess();

public slots:
    void start_printprocess();
    void slot_putImage();
    void slot_printImage();

private slots:
    void on_lineEdit_returnPressed();
    void on_btPrint_clicked();
    void on_btCancel_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PrintProcess(const QString& code);
    QImage GrabBadge() const;
    void AwaitScan();

    Ui::idcarddialog* ui;
    QPixmap m_Photo;
    QString m_strCode;
    // Would make Print send the stored-image print request; nothing sets it.
    int m_iPrintPending = 0;
    int m_iStartValue = 0;
};

#endif  // TAVOLIN_IDCARDDIALOG_H
