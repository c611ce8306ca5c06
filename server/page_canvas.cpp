#include "page_canvas.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>

int mm10Topixel(int v, int dpi)
{
    // In 64 bits: a settings value far out of range must not overflow, and
    // in range the result is the 32-bit one.
    const qint64 tenthsPerDot = qint64(v) * 10000 / 254;
    return static_cast<int>(tenthsPerDot * dpi / 10000);
}

int mmTopixel(int v, int dpi)
{
    return mm10Topixel(v, dpi);
}

namespace {

QImage whiteCanvas(int width, int height)
{
    QImage canvas(std::max(width, 0), std::max(height, 0), QImage::Format_RGB888);
    canvas.fill(Qt::white);
    return canvas;
}

}  // namespace

QImage image_change_canvas_height(const QImage &src, int height, int offset, int placement)
{
    QImage canvas = whiteCanvas(src.width(), height + offset);
    if (canvas.isNull())
        return canvas;
    int y = 0;
    if (placement == 0)
        y = offset;
    else if (placement == 1)
        y = offset / 2;
    QPainter painter(&canvas);
    painter.drawImage(0, y, src);
    return canvas;
}

QImage image_change_canvas_width(const QImage &src, int gap, int opt)
{
    qDebug("[RIR][INFO]%s:  GapWidth = %d, opt = %d", __FUNCTION__, gap, opt);
    QImage canvas = whiteCanvas(src.width() + gap, src.height());
    if (canvas.isNull())
        return canvas;
    QPainter painter(&canvas);
    painter.drawImage(gap, 0, src);
    return canvas;
}

QImage image_add_bottom_margin(const QImage &src, int margin, int)
{
    if (margin < 0) {
        qDebug("[RIR][INFO]%s: bottomMargin %d < 0 ", __FUNCTION__, margin);
        margin = 0;
    }
    QImage canvas = whiteCanvas(src.width(), src.height());
    const int keep = std::max(src.height() - margin, 0);
    if (canvas.isNull() || keep == 0)
        return canvas;
    QPainter painter(&canvas);
    painter.drawImage(0, 0, src.copy(0, 0, src.width(), keep));
    return canvas;
}

QImage image_add_right_margin(QImage &src, int margin, int)
{
    if (margin < 0) {
        qDebug("[RIR][INFO]%s: rightMargin %d < 0 ", __FUNCTION__, margin);
        margin = 0;
    }
    const int keep = std::max(src.width() - margin, 0);
    src = keep > 0 ? src.copy(0, 0, keep, src.height()) : QImage();
    return src;
}
