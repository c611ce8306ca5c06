/*
 * Turns what the screen shows into printer input. GrabScreenRegion reads a rectangle of the
 * primary screen at a position relative to a dialog, then scales it and converts it for the
 * printer link g_PtrCtrl. The two print helpers decide whether that link prints a picture, keeps
 * it in slot 0, or gets a stored-image request. ParkPointer only moves the mouse pointer.
 */
#include "screen_grab.h"

#include <QGuiApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "ctavoprinter.h"

QImage GrabScreenRegion(const QWidget& window, QPoint offset, QSize size, QSize target, bool keepAspect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is nothing to read, and the caller gets the same null image
    // as for a failed grab.
    if (screen == nullptr)
        return QImage();
    // The client area's screen position: for the frameless demo dialogs the
    // same as the window's position.
    const QPoint at = window.window()->geometry().topLeft() + offset;
    // Window id 0 grabs from the desktop, so `at` is in screen coordinates. For example, a dialog
    // at (100, 50) with offset (25, 24) is read from (125, 74) on the screen.
    const QPixmap grab = screen->grabWindow(0, at.x(), at.y(), size.width(),
                                            size.height());
    if (grab.isNull())
        return QImage();
    return grab.toImage()
        .scaled(target, keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

void ParkPointer()
{
    QCursor::setPos(1, 1);
}

void PrintStoredImage()
{
    // Every option of the request except the slot, the copy count and Reserved36 comes from the
    // mirrored printer settings.
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    _ImagePrintOption_ option{};
    option.SlotMask = 1;
    option.PrintQuality = settings.Quality;
    option.MediaType = settings.MediaType;
    option.PaperKinds = settings.PaperMaterial;
    option.ScaleMode = settings.Layout;
    option.Copies = 1;
    option.CutMode = settings.CutOption;
    option.Reserved36 = 1;
    g_PtrCtrl->PrintDownImage(option);
}

void PrintPendingOrGrabbed(bool pending, const std::function<QImage()>& grab, const char* caller, const char* what)
{
    // A pending picture is printed from the stored slot, and `grab` is not called at all.
    if (pending) {
        PrintStoredImage();
        return;
    }
    const QImage picture = grab();
    if (!picture.isNull())
        g_PtrCtrl->PrintImageSimple(picture);
    else
        qWarning("[APP][ERROR]%s: the %s could not be grabbed", caller, what);
}

void DownloadGrabbed(const QImage& picture, const char* caller, const char* what)
{
    if (!picture.isNull())
        g_PtrCtrl->DownloadImage(picture, 0);
    else
        qWarning("[APP][ERROR]%s: the %s could not be grabbed", caller, what);
}
