/*
 * Runs the demo menu. The constructor relabels, hides or disables buttons by edition and vendor
 * function, and each demo button runs its dialog through RunDemo, which blocks until that dialog
 * closes. The Image Editor button picks a file, loads it as a picture, and passes it to the label
 * editor with the printer's paper width. On OK it saves the result under a name that is not yet
 * taken.
 */
#include "dialog_demo_menu.h"

#include <QDir>
#include <QFile>
#include <QFont>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "dialog_brisfunc.h"
#include "dialog_labeleditor.h"
#include "dialog_qumarafunc.h"
#include "image_tab.h"
#include "panel_editions.h"
#include "pharmacydialog.h"
#include "pricetagdialog.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_dialog_demo_menu.h"
#include "videodialog.h"

namespace {

constexpr Qt::WindowFlags DEMO_WINDOW_FLAGS = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

// The demo is built on this stack with the menu as parent, runs one exec() and is destroyed on
// return. Only callers that pass true set the modal flag.
template <typename Demo>
void RunDemo(QWidget* menu, bool modal)
{
    Demo demo(menu);
    demo.setWindowFlags(DEMO_WINDOW_FLAGS);
    if (modal)
        demo.setModal(true);
    demo.exec();
}

}  // namespace

dialog_demo_menu::dialog_demo_menu(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_demo_menu)
{
    ui->setupUi(this);

    // The PELLIX edition shows the ID card caption in Korean and disables the pharmacy demo.
    if (g_AppConfig.m_iVendor == EDITION_PELLIX) {
        ui->btnIdCard->setFont(QFont(QStringLiteral("Noto Sans CJK KR"), 15));
        ui->btnIdCard->setText(QStringLiteral("아이디 카드\r\n(DEMO)"));
        ui->btnPharmacy->setEnabled(false);
    }
    if (g_AppConfig.m_iVendor == EDITION_QUILLO_TABLET) {
        ui->btnIdCard->setVisible(false);
        ui->btnIdCard->setEnabled(false);
        ui->btnPharmacy->setEnabled(false);
        ui->btnPriceTag->setVisible(false);
        ui->btnPriceTag->setEnabled(false);
    }
    // This check and the switch in on_btnPriceTag_clicked test the same setting, so the caption
    // always matches the dialog that opens.
    if (g_AppConfig.m_iVendorFunction == VENDORFUNC_QUMARA_HOST)
        ui->btnPriceTag->setText(QStringLiteral("Host Configuration"));
    else if (g_AppConfig.m_iVendorFunction == VENDORFUNC_BRISALTO_MENU)
        ui->btnPriceTag->setText(QStringLiteral("BRIS Menu Printing"));
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

dialog_demo_menu::~dialog_demo_menu()
{
    delete ui;
}

void dialog_demo_menu::on_btnPharmacy_clicked()
{
    RunDemo<PharmacyDialog>(this, true);
}

void dialog_demo_menu::on_btnIdCard_clicked()
{
    RunDemo<videodialog>(this, false);
}

void dialog_demo_menu::on_btnPriceTag_clicked()
{
    switch (g_AppConfig.m_iVendorFunction) {
    case VENDORFUNC_QUMARA_HOST:
        RunDemo<dialog_qumarafunc>(this, true);
        break;
    case VENDORFUNC_BRISALTO_MENU:
        RunDemo<dialog_brisfunc>(this, true);
        break;
    default:
        RunDemo<pricetagdialog>(this, true);
        break;
    }
}

void dialog_demo_menu::on_btnClose_clicked()
{
    close();
}

// For example, "/x/photo.v2.JPG" gives base "photo" and ext "JPG", so the candidates are
// "photo.JPG", then "photo1.JPG", "photo2.JPG" and so on.
QString dialog_demo_menu::EditorSaveName(const QString& pickedPath)
{
    const QString fileName = pickedPath.section(QLatin1Char('/'), -1);
    const QString base = fileName.section(QLatin1Char('.'), 0, 0);
    QString ext = fileName.section(QLatin1Char('.'), -1);
    // An edited PDF page is a picture: no writer makes a PDF of it.
    if (ext.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        ext = QStringLiteral("png");
    const QString dir = QStringLiteral(EDITOR_SAVE_DIR "/");
    QString candidate = dir + base + QLatin1Char('.') + ext;
    // Existence is tested on the real path that tavo::path maps the logical name to; the loop ends
    // at the first free name.
    for (qint64 n = 1; QFile::exists(tavo::path(candidate)); ++n)
        candidate = dir + base + QString::number(n) + QLatin1Char('.') + ext;
    return candidate;
}

void dialog_demo_menu::on_btnImageEditor_clicked()
{
    const QString path = PickPictureFile(this);
    if (path.isEmpty())
        return;
    const QImage picture = LoadEditorPicture(path);
    if (picture.isNull())
        return;

    Dialog_labeleditor editor(this);
    // The editor lives on this stack: closing must not delete it.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the low byte of PaperWidth is used, and the width is 0 when there is no printer
    // controller.
    const unsigned char paperWidth =
        g_PtrCtrl != nullptr ? uint8_t(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).PaperWidth & 0xFF) : 0;
    editor.SetImageProp(picture, paperWidth);
    editor.exec();
    // Cancel, or closing the editor any other way, leaves m_iResult at 0 and saves nothing.
    if (editor.m_iResult != 1)
        return;
    const QImage result = editor.GetImage();

    // The directory is created first so that the first save can succeed.
    QDir().mkpath(tavo::path(QStringLiteral(EDITOR_SAVE_DIR)));
    const QString name = EditorSaveName(path);
    qInfo("[APP][INFO]%s: Save Image from Editor : %s", "on_btnImageEditor_clicked", qPrintable(name));
    // A failed save (full storage, an extension no writer knows) is not
    // reported: the menu simply stays.
    result.save(tavo::path(name));
}
