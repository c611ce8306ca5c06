// profile_chart.h - the characterisation chart our profiles are made from:
// the patches of an Argyll target file (.ti1, device RGB 0..100) laid out
// on a page, and their measurements written as an Argyll measurement file
// (.ti3, device RGB and CIELAB D50) that colprof turns into a profile.
//
// The page is the printer's full print width (1252 pixels at 300 dpi):
// a one-pixel frame 1 mm inside its edges, and the patches row by row, each
// 56 pixels square (4.7 mm) on a pitch of 60, 20 to a row, from 2 mm in at
// the sides and 10 mm in at the top and the bottom: at high quality a
// page's first 57 rows are printed by one pass and the next 57 by two, its
// last ones by fewer than three too, and a profile is made for the rows
// that three passes print. At 600 dpi every length doubles.
#ifndef TAVOLIN_PROFILE_CHART_H
#define TAVOLIN_PROFILE_CHART_H

#include <QImage>
#include <QRgb>
#include <QString>
#include <QVector>

#include <array>

#include "print_check.h"

namespace printcheck {

struct ChartPatch {
    QString id;
    double rgb[3] = {0, 0, 0};  // device values 0..100, as the target file has them
    QRgb colour = 0;            // what the page carries
    QRect rect;                 // on the page
};

// The patches of a .ti1 or .ti3 file (its SAMPLE_ID and RGB_R, RGB_G, RGB_B
// fields); empty when the file holds none.
QVector<ChartPatch> ReadTargetFile(const QString &file, QString *why);

// Lays the patches out (their rects are set) and draws the page at dpi
// (300 or 600).
QImage ChartPage(QVector<ChartPatch> *patches, int dpi = 300);

// Measures every patch of the chart on a piece; false when the page is not
// found or a patch lies off the piece. linear: each patch's mean
// reflectance (linear sRGB), for averaging over pieces.
bool MeasureChart(const QImage &piece, const QImage &page, int pageDpi, const QVector<ChartPatch> &patches,
                  const QString &logFile, QVector<Lab> *labs, QString *why,
                  QVector<std::array<double, 3>> *linear = nullptr);

// The measurements as a .ti3 file of an output device.
bool WriteMeasurementFile(const QString &file, const QVector<ChartPatch> &patches, const QVector<Lab> &labs);

}  // namespace printcheck

#endif  // TAVOLIN_PROFILE_CHART_H
