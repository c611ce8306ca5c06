// pricetagdialog.h - the price tag demo.
//
// A scanner types a code and Return; the code picks a record of
// "pricetagdata.txt" in the working directory, which fills the tag's title,
// three lines and price beside a QR code of the code itself. The tag is
// grabbed from the screen and printed at once; Print prints it again.
//
// The scanner's keys are collected in event(): the line ends only at the main
// keyboard's Return (the keypad's Enter is collected like any character).
#ifndef TAVOLIN_PRICETAGDIALOG_H
#define TAVOLIN_PRICETAGDIALOG_H

#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>

class QPainter;

namespace Ui {
class pricetagdialog;
}

class pricetagdialog : public QDialog
{
    Q_OBJECT

public:
    explicit pricetagdialog(QWidget* parent = nullptr);
    ~pricetagdialog() override;

    // The data file's section for a scanned code.
    static QString SectionOf(const QString& code);

    void key_returnPressed(QString code);
    bool LoadDataFile(QString section, QString& title, QString& sub1, QString& sub2, QString& sub3, QString& price);
    // A code too long for the largest QR symbol is logged and leaves the
    // square light.
    static void paintQR(QPainter& painter, QSize size, const QString& text, QColor dark, QColor light);

signals:
    void signal_putImage();

public slots:
    void slot_putImage();

private slots:
    void on_btCancel_clicked();
    void on_btPrint_clicked();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::pricetagdialog* ui;
    QString m_strKeyBuffer;   // typed since the last Return
    QString m_strCode;        // the last complete code
};

#endif  // TAVOLIN_PRICETAGDIALOG_H
