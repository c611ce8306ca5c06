/*
 * Runs the file explorer modally and returns its chosen path, runs the numeric pad over a copies
 * field at a fixed screen place, and prints one picture as a single document.
 */
#include "image_tab.h"

#include "ctavoprinter.h"
#include "fileexplorer.h"
#include "numkeydialog.h"

namespace {

// Where the copies pad opens on the screen.
constexpr int COPIES_PAD_X = 150;
constexpr int COPIES_PAD_Y = 70;

}  // namespace

QString PickPictureFile(QWidget* parent)
{
    fileexplorer explorer(parent);
    explorer.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    explorer.setModal(true);
    // exec() blocks until the explorer closes, so get_open_file() is read afterwards and is empty
    // when nothing was chosen.
    explorer.exec();
    return explorer.get_open_file();
}

void RunCopiesPad(QWidget* parent, QLineEdit* field)
{
    numkeyDialog pad(parent);
    pad.setLineEdit(field);
    pad.move(COPIES_PAD_X, COPIES_PAD_Y);
    pad.exec();
}

void PrintTabPicture(const QImage& picture, uint16_t copies)
{
    // StartDoc before the header and page, EndDoc after, so the picture goes out as one document
    // of one page.
    g_PtrCtrl->StartDoc();
    const _ImagePrintHeader_ header = g_PtrCtrl->ImageHeader(picture, copies);
    qInfo("[APP][INFO]%s: Image Byte Size = %d, RGB Type %d %d", "on_BtnPrint_clicked", static_cast<int>(header.Size),
          static_cast<int>(QImage::Format_RGB888), static_cast<int>(picture.format()));
    g_PtrCtrl->PrintImage(picture, header);
    g_PtrCtrl->EndDoc();
}
