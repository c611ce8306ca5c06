// colour_chart.h - our colour chart: what a customer's colours get, on
// patches that are not the characterisation chart's.
//
// 182 patches: a grey ramp of 21 steps (white to black), ramps of red,
// green, blue, cyan, magenta and yellow from white to the full colour (12
// steps each, of equal colour difference), skin tones, pastels,
// saturated colours (light and dark, every 20 degrees of hue) and colours
// drawn at random (a fixed sequence). Above them, eight tall stripes of
// mid tones, greys and skins, from near the page's top edge: their rows pass
// many swath joins, and at high quality the page's first step, which one
// pass prints alone.
//
// The page is the printer's full print width; every length is in 300-dpi
// pixels and doubles at 600 dpi, so both resolutions draw one chart (the
// thin frame 1 mm inside the edges is one pixel wide at either).
#ifndef TAVOLIN_COLOUR_CHART_H
#define TAVOLIN_COLOUR_CHART_H

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QVector>

#include <vector>

#include "print_check.h"

namespace printcheck {

enum ColourKind {
    kGreyRamp,
    kColourRamp,
    kSkin,
    kPastel,
    kSaturated,
    kRandom,
    kStripe,
};

struct ColourPatch {
    ColourKind kind = kRandom;
    int ramp = -1;          // colour ramps: 0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow
    int step = 0;           // position in its ramp, lightest first
    QRgb colour = 0;
    QRect rect;             // on the page, in its own pixels
    QString name;
};

constexpr int kColourChartPatches = 182;
constexpr int kColourChartStripes = 8;
constexpr int kGreyRampSteps = 21;
constexpr int kColourRampSteps = 12;

// The chart's patches (stripes last) laid out for a page of dpi 300 or 600.
QVector<ColourPatch> ColourChartPatches(int dpi);
// The page, RGB888.
QImage ColourChartPage(const QVector<ColourPatch> &patches, int dpi);

// What one patch measures on a piece.
struct PatchRows {
    Lab lab;                    // the whole patch, 1 mm in from its edges
    double linear[3] = {0, 0, 0};
    RowBanding banding;         // its rows against their median
    std::vector<std::array<double, 3>> rows;    // each piece row's mean reflectance
    int firstRow = 0;           // the piece row of rows[0]
    bool valid = false;
};

// Every patch of the chart on a piece (the page found as Measure finds it,
// the passes from the piece's log when there is one).
bool MeasureColourChart(const QImage &piece, const QImage &page, int pageDpi, const QString &logFile,
                        const QVector<ColourPatch> &patches, QVector<PatchRows> *out, QString *why);

// What a printer's output profile says of a page: the device values the
// print server sends for a page colour (its transform, from the input
// profile or, in the older colour mode, from the built-in sRGB profile,
// made as the server makes it), the colour the profile's device-to-Lab
// table promises for device values, whether a colour lies inside the
// printer's gamut (the profile's colorimetric round trip brings it back)
// and the most chroma the printer makes at a hue.
class CPrinterProfile
{
public:
    CPrinterProfile() = default;
    ~CPrinterProfile();
    CPrinterProfile(const CPrinterProfile &) = delete;
    CPrinterProfile &operator=(const CPrinterProfile &) = delete;

    // input empty: the built-in sRGB profile. False when a profile or a
    // transform cannot be had.
    bool Open(const QString &output, const QString &input, bool olderMode);

    void Sent(QRgb page, quint8 device[3]) const;
    Lab Promised(const quint8 device[3]) const;
    bool InGamut(const Lab &lab, double within = 1.0) const;
    double GamutChroma(double hue) const;   // within a degree of hue
    Lab Black() const { return m_Black; }   // all three inks

private:
    void *m_Page = nullptr;     // cmsHTRANSFORM, page RGB to device RGB
    void *m_ToLab = nullptr;    // device to Lab, relative colorimetric
    void *m_ToDevice = nullptr; // and back
    std::vector<double> m_Chroma;   // by whole degree of hue
    Lab m_Black;
};

}  // namespace printcheck

#endif  // TAVOLIN_COLOUR_CHART_H
