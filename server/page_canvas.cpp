#include "page_canvas.h"

#include "job_parser.h"
#include "protocol.h"

#include <QDebug>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

const qint64 kMaxPageDots = 0x7FFFFFFF;     // QImage's int

}  // namespace

int mm10Topixel(int v, int dpi)
{
    // In 64 bits: a settings value far out of range must not overflow, and
    // in range the result is the 32-bit one. Out of the int's range it
    // saturates rather than wrapping to a length of the other sign.
    const qint64 tenthsPerDot = qint64(v) * 10000 / 254;
    const qint64 dots = tenthsPerDot * dpi / 10000;
    return static_cast<int>(std::clamp<qint64>(dots, INT_MIN, INT_MAX));
}

int mmTopixel(int v, int dpi)
{
    return mm10Topixel(v, dpi);
}

bool IsWithinLargestPage(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return true;
    return width <= kMaxPageDots && height <= kMaxPageDots
           && ImageRowBytes(quint32(width)) * quint64(height) <= IMAGE_MAX_BYTES;
}

namespace {

// The sizes are 64-bit: an offset or a page gap from a header or a settings
// file added to the page's size must neither wrap nor ask for more than the
// largest page a header may announce (a gap of 2^31 tenths of a millimetre
// is a canvas of terabytes; one of a few metres already gigabytes, which
// the fill would touch). Such a canvas is refused: a null image, which the
// page settings take as a page without rows, not printed.
QImage whiteCanvas(qint64 width, qint64 height)
{
    width = std::max<qint64>(width, 0);
    height = std::max<qint64>(height, 0);
    if (!IsWithinLargestPage(width, height)) {
        qDebug("[RIR][ERROR]%s: a canvas of %lld x %lld dots is above the largest page (%u bytes), page dropped",
               "whiteCanvas", width, height, IMAGE_MAX_BYTES);
        return QImage();
    }
    QImage canvas(int(width), int(height), QImage::Format_RGB888);
    canvas.fill(Qt::white);
    return canvas;
}

}  // namespace

QImage image_change_canvas_height(const QImage &src, int height, int offset, int placement)
{
    QImage canvas = whiteCanvas(src.width(), qint64(height) + offset);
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
    QImage canvas = whiteCanvas(qint64(src.width()) + gap, src.height());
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
