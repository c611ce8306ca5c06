#include "mainwindow.h"

#include "ctrl_printer.h"
#include "dialog_menu.h"
#include "status_path.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QLabel>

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

    // Installed whether or not the file loaded: the form's texts stay then.
    gTranslator.load(statusPanelPath(QString::fromLatin1(STATUSPANEL_TRANSLATION_FILE)));
    QApplication::installTranslator(&gTranslator);
    ui->retranslateUi(this);

    // The icons are fixed pictures, not the printer's state: they are shown
    // once a printer has answered, and until then a note says that none has.
    for (QLabel* icon : {ui->lbl_wifi, ui->lbl_paper, ui->lbl_ink})
        icon->hide();
    m_pNoAnswer = new QLabel(tr("No answer from the printer"), ui->centralwidget);
    m_pNoAnswer->setObjectName(QStringLiteral("lbl_noanswer"));
    m_pNoAnswer->setGeometry(8, 5, 340, 30);

    thePrinter = new CCtrlPrinter(this);
    connect(thePrinter, &CCtrlPrinter::answered, this, &MainWindow::showStatusIcons);
}

void MainWindow::showStatusIcons()
{
    m_pNoAnswer->hide();
    ui->lbl_wifi->setStyleSheet(iconSheet("s_wifi_signal_full.png"));
    ui->lbl_paper->setStyleSheet(iconSheet("s_paper.png"));
    ui->lbl_ink->setStyleSheet(iconSheet("s_cart_full.png"));
    for (QLabel* icon : {ui->lbl_wifi, ui->lbl_paper, ui->lbl_ink})
        icon->show();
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
