// colour_chart.cpp - our colour chart (see colour_chart.h).
#include "colour_chart.h"

#include <QFile>
#include <QPainter>

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace printcheck {

namespace {

// At 300 dpi.
const int kWidth = 1252;
const int kFrame = 12;          // the frame's lines, 1 mm inside the edges
const int kMargin = 20;         // from the edges to the stripes and patches
const int kStripeTop = kMargin;
const int kStripeHeight = 540;  // 45.7 mm
const int kStripePitch = 151;
const int kStripeSide = 145;
const int kColumns = 12;
const int kPitch = 100;         // 8.5 mm
const int kSide = 92;
// With these lengths the patch grid starts at row 20 + 540 + 24 = 584, 24 pixels below the
// stripes' bottom edge.
const int kPatchesTop = kStripeTop + kStripeHeight + 24;

// Hue is in degrees and is folded into one turn before QColor's 0..1 scale, so 360 gives the same
// colour as 0; the result is always opaque.
QRgb Hsv(double hue, double s, double v)
{
    return QColor::fromHsvF(std::fmod(hue, 360.0) / 360.0, s, v).rgb() | 0xFF000000u;
}

// Between white and colour: share t of the way to the colour.
QRgb Tint(QRgb colour, double t)
{
    // t = 0 gives white and t = 1 the channel itself; for a channel of 0 at t = 0.5, 255 − 127.5
    // rounds to 128.
    auto mix = [t](int c) { return int(std::lround(255.0 - t * (255.0 - c))); };
    return qRgb(mix(qRed(colour)), mix(qGreen(colour)), mix(qBlue(colour)));
}

// Colours are forced opaque here, and rect stays empty until ColourChartPatches lays the patches
// out; ramp stays −1 for every patch that is not a colour-ramp step.
void Add(QVector<ColourPatch> *out, ColourKind kind, QRgb colour, const QString &name, int ramp = -1, int step = 0)
{
    ColourPatch p;
    p.kind = kind;
    p.ramp = ramp;
    p.step = step;
    p.colour = colour | 0xFF000000u;
    p.name = name;
    out->append(p);
}

QString Rgb(QRgb c)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

}  // namespace

QVector<ColourPatch> ColourChartPatches(int dpi)
{
    QVector<ColourPatch> p;
    for (int i = 0; i < kGreyRampSteps; ++i) {
        // Step i runs from white (i = 0) to black (i = 20); step 10 gives 127.5, rounded to 128,
        // named "grey 50 %".
        const int v = int(std::lround(255.0 * (1.0 - double(i) / (kGreyRampSteps - 1))));
        Add(&p, kGreyRamp, qRgb(v, v, v), QStringLiteral("grey %1 %").arg(i * 5), -1, i);
    }
    // Colour ramps run from white to the full colour along the line of
    // page values between them, in steps of equal colour difference
    // (CIEDE2000 summed along the line): a step of page values near a full
    // colour is a much smaller step of colour than one near white, near
    // full cyan a third of a unit, too small to see on the page itself.
    const QRgb full[6] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                          qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0)};
    const char *const rampNames[6] = {"red", "green", "blue", "cyan", "magenta", "yellow"};
    // The line from white to the full colour is sampled 2000 times, so a step of equal colour
    // difference is placed to within 1/2000 of the way.
    const int fine = 2000;
    for (int r = 0; r < 6; ++r) {
        // along[i] is the summed CIEDE2000 difference from white to sample i; it never decreases,
        // which lower_bound below relies on.
        std::vector<double> along(size_t(fine) + 1, 0.0);
        Lab before = SrgbToLab(qRgb(255, 255, 255));
        for (int i = 1; i <= fine; ++i) {
            const Lab l = SrgbToLab(Tint(full[r], double(i) / fine));
            along[size_t(i)] = along[size_t(i) - 1] + DeltaE00(before, l);
            before = l;
        }
        for (int k = 1; k <= kColourRampSteps; ++k) {
            const double want = along[size_t(fine)] * k / kColourRampSteps;
            // The first sample whose summed difference reaches k twelfths of the total; the small
            // epsilon keeps rounding from passing over sample 2000, so step 12 is the full colour.
            const int i = int(std::lower_bound(along.begin(), along.end(), want - 1e-9) - along.begin());
            Add(&p, kColourRamp, Tint(full[r], double(i) / fine),
                QStringLiteral("%1 %2/%3").arg(QLatin1String(rampNames[r])).arg(k).arg(kColourRampSteps), r, k - 1);
        }
    }
    const QRgb skins[16] = {qRgb(255, 224, 189), qRgb(255, 205, 148), qRgb(234, 192, 134), qRgb(255, 173, 96),
                            qRgb(255, 227, 159), qRgb(224, 172, 105), qRgb(198, 134, 66),  qRgb(141, 85, 36),
                            qRgb(241, 194, 125), qRgb(229, 184, 143), qRgb(194, 150, 130), qRgb(160, 110, 90),
                            qRgb(120, 80, 60),   qRgb(250, 215, 190), qRgb(210, 160, 120), qRgb(95, 60, 45)};
    // The fixed sets come to 21 grey, 72 ramp, 16 skin, 16 pastel, 18 saturated and 10 dark
    // saturated patches (153), so the loop below draws 29 random ones.
    for (QRgb c : skins)
        Add(&p, kSkin, c, QStringLiteral("skin ") + Rgb(c));
    for (int i = 0; i < 16; ++i) {
        // Sixteen hues 22.5 degrees apart, light and slightly dimmed.
        const QRgb c = Hsv(i * 22.5, 0.25, 0.97);
        Add(&p, kPastel, c, QStringLiteral("pastel ") + Rgb(c));
    }
    for (int i = 0; i < 18; ++i) {
        // Hues 10, 30, …, 350 degrees: every 20 degrees, offset from the primaries.
        const QRgb c = Hsv(10.0 + 20.0 * i, 1.0, 1.0);
        Add(&p, kSaturated, c, QStringLiteral("saturated ") + Rgb(c));
    }
    for (int i = 0; i < 10; ++i) {
        const QRgb c = Hsv(36.0 * i, 1.0, 0.55);
        Add(&p, kSaturated, c, QStringLiteral("dark saturated ") + Rgb(c));
    }
    // A fixed sequence (a linear congruential generator), so every chart
    // is the same.
    quint32 state = 20240101u;
    // A linear congruential step; only the state's top byte is used, since its low bits repeat
    // quickly.
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return int((state >> 24) & 0xFF);
    };
    // Stripes are appended after this loop, so the vector ends with 182 patches followed by the 8
    // stripes.
    while (p.size() < kColourChartPatches) {
        const int r = next(), g = next(), b = next();
        Add(&p, kRandom, qRgb(r, g, b), QStringLiteral("random ") + Rgb(qRgb(r, g, b)));
    }
    const QRgb stripes[kColourChartStripes] = {qRgb(191, 191, 191), qRgb(128, 128, 128), qRgb(64, 64, 64),
                                               qRgb(229, 184, 143), qRgb(160, 110, 90),  qRgb(170, 210, 170),
                                               qRgb(100, 150, 210), qRgb(230, 120, 140)};
    for (QRgb c : stripes)
        Add(&p, kStripe, c, QStringLiteral("stripe ") + Rgb(c));

    // Any dpi other than 600 is laid out at the 300-dpi lengths.
    const int f = dpi == 600 ? 2 : 1;
    // The 12 columns are centred across the width: (1252 − 1200) / 2 + (100 − 92) / 2 = 30.
    const int left = (kWidth - kColumns * kPitch) / 2 + (kPitch - kSide) / 2;
    // Likewise for the stripes: (1252 − 8 × 151) / 2 + 3 = 25.
    const int stripeLeft = (kWidth - kColourChartStripes * kStripePitch) / 2 + (kStripePitch - kStripeSide) / 2;
    int patch = 0, stripe = 0;
    for (ColourPatch &c : p) {
        QRect r;
        if (c.kind == kStripe) {
            r = QRect(stripeLeft + stripe * kStripePitch, kStripeTop, kStripeSide, kStripeHeight);
            ++stripe;
        } else {
            // Patches fill rows of 12 in order; patch 13, for example, lands at column 1, row 1,
            // at (130, 684) on a 300-dpi page.
            r = QRect(left + (patch % kColumns) * kPitch, kPatchesTop + (patch / kColumns) * kPitch, kSide, kSide);
            ++patch;
        }
        c.rect = QRect(r.left() * f, r.top() * f, r.width() * f, r.height() * f);
    }
    return p;
}

QImage ColourChartPage(const QVector<ColourPatch> &patches, int dpi)
{
    const int f = dpi == 600 ? 2 : 1;
    // 182 patches in rows of 12 need 16 rows, so a 300-dpi page is 1252 × (584 + 1600 + 20) = 2204
    // pixels.
    const int rows = (kColourChartPatches + kColumns - 1) / kColumns;
    const int width = kWidth * f, height = (kPatchesTop + rows * kPitch + kMargin) * f;
    QImage page(width, height, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter p(&page);
    for (const ColourPatch &c : patches)
        p.fillRect(c.rect, QColor(c.colour));
    // A QRect built from two corner points includes both, so each frame line is one pixel wide at
    // either resolution.
    const int inset = kFrame * f, right = width - 1 - inset, bottom = height - 1 - inset;
    p.fillRect(QRect(QPoint(inset, inset), QPoint(right, inset)), Qt::black);
    p.fillRect(QRect(QPoint(inset, bottom), QPoint(right, bottom)), Qt::black);
    p.fillRect(QRect(QPoint(inset, inset), QPoint(inset, bottom)), Qt::black);
    p.fillRect(QRect(QPoint(right, inset), QPoint(right, bottom)), Qt::black);
    return page;
}

bool MeasureColourChart(const QImage &piece, const QImage &page, int pageDpi, const QString &logFile,
                        const QVector<ColourPatch> &patches, QVector<PatchRows> *out, QString *why)
{
    Report where;
    // When the chart cannot be placed, nothing is measured and out is left as it was.
    if (!PlaceChart(piece, page, pageDpi, logFile, &where, why))
        return false;
    // Without a log, the patches' rows are banded against no passes.
    const std::vector<Pass> passes = logFile.isEmpty() ? std::vector<Pass>() : ReadPassLog(logFile);
    const QImage rgb = piece.convertToFormat(QImage::Format_RGB32);
    out->clear();
    // One entry is appended per patch, in order, so out[i] belongs to patches[i]; a patch that
    // cannot be measured stays with valid false and zeros.
    for (const ColourPatch &c : patches) {
        PatchRows m;
        std::vector<std::array<double, 3>> rows;
        int first = 0;
        if (MeasureAreaRows(rgb, where, c.rect, &rows, &first)) {
            for (const std::array<double, 3> &row : rows)
                for (int b = 0; b < 3; ++b)
                    m.linear[b] += row[size_t(b)] / double(rows.size());
            m.lab = LinearToLab(m.linear);
            m.banding = BandRows(rows, first, passes);
            m.rows.swap(rows);
            m.firstRow = first;
            m.valid = true;
        }
        out->append(m);
    }
    return true;
}

CPrinterProfile::~CPrinterProfile()
{
    // Open can stop part way, so only the transforms actually made are deleted.
    for (void *t : {m_Page, m_ToLab, m_ToDevice})
        if (t)
            cmsDeleteTransform(t);
}

bool CPrinterProfile::Open(const QString &output, const QString &input, bool olderMode)
{
    cmsHPROFILE out = cmsOpenProfileFromFile(QFile::encodeName(output).constData(), "r");
    if (out == nullptr)
        return false;
    // The older colour mode takes the built-in sRGB profile even when an input profile is named.
    cmsHPROFILE in = input.isEmpty() || olderMode
        ? cmsCreate_sRGBProfile()
        : cmsOpenProfileFromFile(QFile::encodeName(input).constData(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // as the print server converts a page (colour_convert.cpp)
    if (in != nullptr)
        m_Page = olderMode ? cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL,
                                                cmsFLAGS_FORCE_CLUT | cmsFLAGS_NOCACHE)
                           : cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_SATURATION,
                                                cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_FORCE_CLUT
                                                    | cmsFLAGS_NOCACHE);
    // The device-to-Lab transforms are made from the output profile alone, so they exist even when
    // the input profile could not be opened.
    m_ToLab = cmsCreateTransform(out, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    m_ToDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, out, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                    cmsFLAGS_NOCACHE);
    // The profiles are closed once the transforms are made; the transforms keep working without
    // them.
    if (in)
        cmsCloseProfile(in);
    cmsCloseProfile(out);
    cmsCloseProfile(lab);
    if (m_Page == nullptr || m_ToLab == nullptr || m_ToDevice == nullptr)
        return false;
    // Each whole degree of hue keeps the most chroma found on the device cube's six faces (one
    // channel at 0 or 1), sampled on a 65 × 65 grid per face.
    m_Chroma.assign(360, 0.0);
    const int n = 65;
    auto add = [&](double r, double g, double b) {
        const double dev[3] = {r, g, b};
        cmsCIELab l;
        cmsDoTransform(m_ToLab, dev, &l, 1);
        Lab x;
        x.a = l.a;
        x.b = l.b;
        // A hue of 359.7 degrees falls in bin 359.
        double &m = m_Chroma[size_t(int(x.hue()) % 360)];
        m = std::max(m, x.chroma());
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double u = double(i) / (n - 1), v = double(j) / (n - 1);
            for (double f : {0.0, 1.0}) {
                add(f, u, v);
                add(u, f, v);
                add(u, v, f);
            }
        }
    const quint8 zero[3] = {0, 0, 0};
    // Black is what the profile promises for device values 0, 0, 0.
    m_Black = Promised(zero);
    return true;
}

void CPrinterProfile::Sent(QRgb page, quint8 device[3]) const
{
    const quint8 in[3] = {quint8(qRed(page)), quint8(qGreen(page)), quint8(qBlue(page))};
    // m_Page is dereferenced by lcms, so this needs a successful Open.
    cmsDoTransform(m_Page, in, device, 1);
}

Lab CPrinterProfile::Promised(const quint8 device[3]) const
{
    // The device bytes are scaled to 0..1, the range lcms takes for double RGB.
    const double dev[3] = {device[0] / 255.0, device[1] / 255.0, device[2] / 255.0};
    cmsCIELab l;
    cmsDoTransform(m_ToLab, dev, &l, 1);
    Lab out;
    out.L = l.L;
    out.a = l.a;
    out.b = l.b;
    return out;
}

bool CPrinterProfile::InGamut(const Lab &lab, double within) const
{
    const cmsCIELab in = {lab.L, lab.a, lab.b};
    double dev[3];
    cmsCIELab back;
    // Going to device values and back brings an out-of-gamut colour back changed; the colour
    // counts as inside when the change is at most within, 1.0 by default.
    cmsDoTransform(m_ToDevice, &in, dev, 1);
    cmsDoTransform(m_ToLab, dev, &back, 1);
    Lab b;
    b.L = back.L;
    b.a = back.a;
    b.b = back.b;
    return DeltaE00(lab, b) <= within;
}

double CPrinterProfile::GamutChroma(double hue) const
{
    // A hue of 0.4 degrees looks at bins 359, 0 and 1; the double modulo wraps the bin below 0 to
    // 359.
    const int k = int(std::floor(hue));
    double m = 0;
    for (int d = -1; d <= 1; ++d)
        m = std::max(m, m_Chroma[size_t(((k + d) % 360 + 360) % 360)]);
    return m;
}

}  // namespace printcheck
