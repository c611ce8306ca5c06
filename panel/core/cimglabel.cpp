/*
 * Paints the file set by setImageFile, scaled into the label box with its aspect ratio kept and
 * centred; it reloads on every paint, draws a one-pixel frame when no file is set and draws
 * nothing for an unreadable file.
 */
#include "cimglabel.h"

#include <QImage>
#include <QPainter>

#include "tavo_path.h"

CImgLabel::CImgLabel(QWidget* parent) : QLabel(parent) {}

void CImgLabel::setImageFile(QString path)
{
    m_strImageFile = path;
    update();
}

void CImgLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (m_strImageFile.isEmpty()) {
        painter.drawRect(0, 0, width() - 1, height() - 1);
        return;
    }
    QImage image(tavo::path(m_strImageFile));
    if (image.isNull())
        return;
    const QImage scaled = image.scaled(IMG_LABEL_BOX_WIDTH, IMG_LABEL_BOX_HEIGHT, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    // For a 300-wide label and a 217-wide picture, x = 41; a picture wider than the label starts
    // at 0.
    const int x = scaled.width() > width() ? 0 : (width() - scaled.width()) / 2;
    const int y = scaled.height() > height() ? 0 : (height() - scaled.height()) / 2;
    painter.drawImage(x, y, scaled);
}
