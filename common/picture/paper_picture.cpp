#include "paper_picture.h"

QImage PictureOnPaper(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB888);
    // Premultiplied, a pixel over white is its colour plus the white the
    // alpha lets through: c + (255 - a), exactly, in each channel.
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage paper(premultiplied.size(), QImage::Format_RGB888);
    if (paper.isNull())
        return paper;
    paper.setDotsPerMeterX(picture.dotsPerMeterX());
    paper.setDotsPerMeterY(picture.dotsPerMeterY());
    for (int y = 0; y < premultiplied.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        uchar* out = paper.scanLine(y);
        for (int x = 0; x < premultiplied.width(); ++x) {
            const int white = 255 - qAlpha(in[x]);
            out[3 * x] = static_cast<uchar>(qRed(in[x]) + white);
            out[3 * x + 1] = static_cast<uchar>(qGreen(in[x]) + white);
            out[3 * x + 2] = static_cast<uchar>(qBlue(in[x]) + white);
        }
    }
    return paper;
}
