#include "mainwindow.h"

#include "ctrl_printer.h"
#include "dialog_menu.h"
#include "status_path.h"
#include "ui_mainwindow.h"

#include <QApplication>

QTranslator gTranslator;

const char* const STATUSPANEL_TRANSLATION_FILE = "/home/root/lang_eng.qm";

namespace {

QString iconSheet(const char* picture)
{
    return QStringLiteral("QLabel {background-image: url(:/resource/%1) no-repeat center center fixed; "
                          "border:none;padding: 0px;}")
        .arg(QLatin1String(picture));
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setGeometry(0, 0, 1024, 50);
    setStyleSheet(QStringLiteral("background-color: white;"));

    // The icons are fixed: no screen reads the link's status.
    ui->lbl_wifi->setStyleSheet(iconSheet("s_wifi_signal_full.png"));
    ui->lbl_paper->setStyleSheet(iconSheet("s_paper.png"));
    ui->lbl_ink->setStyleSheet(iconSheet("s_cart_full.png"));

    // Installed whether or not the file loaded: the form's texts stay then.
    gTranslator.load(statusPanelPath(QString::fromLatin1(STATUSPANEL_TRANSLATION_FILE)));
    QApplication::installTranslator(&gTranslator);
    ui->retranslateUi(this);

    thePrinter = new CCtrlPrinter(this);
}

MainWindow::~MainWindow()
{
    if (thePrinter != nullptr && thePrinter->parent() == this)
        thePrinter = nullptr;
    delete ui;
}

void MainWindow::on_btn_management_clicked()
{
    dialog_menu menu;
    menu.exec();
}
