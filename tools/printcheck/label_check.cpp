// label_check.cpp - pages on label and black-mark stock (see label_check.h).
#include "label_check.h"

#include "print_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace printcheck {

namespace {

// What the stock shows under a row where no ink lies, read as the brightest
// bare pixel's mean of its three bands: white stock, the grey liner of a gap
// (a reflectance of 0.58 reads about 200), or a mark drawn on the front.
const int kStockAbove = 228;
const int kMarkBelow = 100;
// A pixel this close to ink (in dots, across and along) is not bare: the
// ink's spread reaches three dots.
const int kInkReach = 3;
// Runs of gap or mark rows shorter than this are not taken for one.
const int kSpanMin = 3;
// Printed rows this far apart (1 mm) belong to two pages, when the page's
// height is not known.
const int kPageBreakRows = 24;

enum Ground : unsigned char { GROUND_UNKNOWN, GROUND_STOCK, GROUND_GAP, GROUND_MARK };

// The ink on each dot: from the ink picture, or where the front is neither
// white, nor the liner's grey, nor black.
std::vector<unsigned char> InkMask(const QImage &front, const QImage &ink, int w, int h)
{
    std::vector<unsigned char> mask(size_t(w) * size_t(h), 0);
    const bool fromInk = !ink.isNull() && ink.width() == w && ink.height() == h;
    const QImage source = (fromInk ? ink : front).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        unsigned char *out = &mask[size_t(y) * size_t(w)];
        for (int x = 0; x < w; ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (fromInk) {
                out[x] = (r | g | b) != 0;
                continue;
            }
            const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
            const bool white = lo >= 245;
            const bool grey = hi - lo <= 6 && (std::abs(lo - 200) <= 8 || hi <= 10);
            out[x] = !white && !grey;
        }
    }
    return mask;
}

// Each row's ground, read where no ink lies near.
std::vector<unsigned char> Grounds(const QImage &front, const std::vector<unsigned char> &ink, int w, int h)
{
    // ink spread across, then along
    std::vector<unsigned char> across(ink.size(), 0);
    for (int y = 0; y < h; ++y) {
        const unsigned char *in = &ink[size_t(y) * size_t(w)];
        unsigned char *out = &across[size_t(y) * size_t(w)];
        int last = -1000000;
        for (int x = 0; x < w; ++x) {
            if (in[x])
                last = x;
            out[x] = x - last <= kInkReach;
        }
        last = 1000000;
        for (int x = w - 1; x >= 0; --x) {
            if (in[x])
                last = x;
            out[x] |= last - x <= kInkReach;
        }
    }
    const QImage rgb = front.convertToFormat(QImage::Format_RGB32);
    std::vector<unsigned char> ground(size_t(h), GROUND_UNKNOWN);
    std::vector<unsigned char> near(static_cast<size_t>(w), 0);
    for (int y = 0; y < h; ++y) {
        std::fill(near.begin(), near.end(), 0);
        for (int j = std::max(0, y - kInkReach); j <= std::min(h - 1, y + kInkReach); ++j) {
            const unsigned char *a = &across[size_t(j) * size_t(w)];
            for (int x = 0; x < w; ++x)
                near[size_t(x)] |= a[x];
        }
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        int brightest = -1;
        for (int x = 0; x < w; ++x)
            if (!near[size_t(x)])
                brightest = std::max(brightest, (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3);
        if (brightest < 0)
            continue;
        ground[size_t(y)] = brightest >= kStockAbove ? GROUND_STOCK
                            : brightest < kMarkBelow ? GROUND_MARK
                                                     : GROUND_GAP;
    }
    // rows inked from side to side take the ground of the nearest row read
    int known = -1;
    for (int y = 0; y < h; ++y)
        if (ground[size_t(y)] != GROUND_UNKNOWN) {
            for (int k = known + 1; k < y; ++k)
                ground[size_t(k)] = known >= 0 && k - known <= y - k ? ground[size_t(known)] : ground[size_t(y)];
            known = y;
        }
    for (int k = known + 1; k < h; ++k)
        ground[size_t(k)] = known >= 0 ? ground[size_t(known)] : static_cast<unsigned char>(GROUND_STOCK);
    return ground;
}

QVector<RowSpan> Spans(const std::vector<unsigned char> &ground, unsigned char kind)
{
    QVector<RowSpan> spans;
    const int h = int(ground.size());
    for (int y = 0; y < h;) {
        if (ground[size_t(y)] != kind) {
            ++y;
            continue;
        }
        RowSpan s;
        s.first = y;
        while (y < h && ground[size_t(y)] == kind)
            ++y;
        s.last = y - 1;
        if (s.rows() >= kSpanMin)
            spans.push_back(s);
    }
    return spans;
}

double Median(std::vector<int> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

LabelReport MeasureLabels(const QImage &front, const QImage &back, const QImage &ink, const LabelOptions &options)
{
    LabelReport r;
    const int w = front.width(), h = front.height();
    r.rows = h;
    if (front.isNull() || w <= 0 || h <= 0) {
        r.why = QStringLiteral("no picture of the piece");
        return r;
    }
    const std::vector<unsigned char> inked = InkMask(front, ink, w, h);
    std::vector<unsigned char> ground = Grounds(front, inked, w, h);
    if (!back.isNull() && back.height() == h) {
        const QImage grey = back.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            const uchar *line = grey.constScanLine(y);
            long sum = 0;
            for (int x = 0; x < grey.width(); ++x)
                sum += line[x];
            if (sum < 128L * grey.width())
                ground[size_t(y)] = GROUND_MARK;
        }
    }
    std::vector<bool> printed(size_t(h), false);
    for (int y = 0; y < h; ++y)
        printed[size_t(y)] = std::any_of(&inked[size_t(y) * size_t(w)], &inked[size_t(y) * size_t(w)] + w,
                                         [](unsigned char c) { return c != 0; });

    r.gaps = Spans(ground, GROUND_GAP);
    r.marks = Spans(ground, GROUND_MARK);
    r.blackMark = !r.marks.isEmpty() && r.gaps.isEmpty();
    const QVector<RowSpan> &edges = r.blackMark ? r.marks : r.gaps;

    // the stock's geometry: given, or read off whole spans
    std::vector<int> widths, lengths;
    for (int i = 0; i < edges.size(); ++i) {
        if (edges[i].first > 0 && edges[i].last < h - 1)
            widths.push_back(edges[i].rows());
        if (i > 0)
            lengths.push_back(edges[i].first - edges[i - 1].last - 1);
    }
    const double gapRows = options.gapMm > 0 ? options.gapMm * kDotsPerMm : Median(widths);
    const double labelRows = options.labelMm > 0 ? options.labelMm * kDotsPerMm : Median(lengths);
    r.gapMm = gapRows / kDotsPerMm;
    r.labelMm = labelRows / kDotsPerMm;

    // where labels start: behind each gap or mark, and ahead of the first
    // one when the label's length says where
    std::vector<double> starts;
    for (const RowSpan &s : edges)
        if (s.last < h - 1)
            starts.push_back(s.last + 1);
    if (!edges.isEmpty() && edges.front().first > 0 && labelRows > 0)
        starts.push_back(edges.front().first - labelRows);
    if (edges.isEmpty())
        r.why = QStringLiteral("no gap or mark on the piece");

    // pages: runs of printed rows, as tall as the page when that is known
    for (int y = 0; y < h; ++y) {
        if (!printed[size_t(y)])
            continue;
        LabelPage p;
        if (options.pageRows > 0) {
            p.rows.first = y - options.pageBlankTop;
            p.rows.last = p.rows.first + options.pageRows - 1;
        } else {
            p.rows.first = y;
            int end = y, blank = 0;
            for (int k = y; k < h && blank < kPageBreakRows; ++k) {
                if (printed[size_t(k)]) {
                    end = k;
                    blank = 0;
                } else {
                    ++blank;
                }
            }
            p.rows.last = end;
        }
        for (int k = std::max(0, p.rows.first); k <= std::min(h - 1, p.rows.last); ++k) {
            if (!printed[size_t(k)])
                continue;
            p.rowsOnGap += ground[size_t(k)] == GROUND_GAP;
            p.rowsOnMark += ground[size_t(k)] == GROUND_MARK;
        }
        double best = 1e18;
        for (double s : starts)
            if (std::fabs(p.rows.first - s) < std::fabs(best)) {
                best = p.rows.first - s;
                p.startFound = true;
            }
        p.topMm = p.startFound ? best / kDotsPerMm : 0;
        r.pages.push_back(p);
        y = std::max(y, p.rows.last);
    }

    // the cut's place: the gap (or mark) after the last page's label; on a
    // piece without a page, the gap it was cut in
    const int after = r.pages.isEmpty() ? -1 : r.pages.back().rows.last;
    double place = -1;
    const RowSpan *next = r.pages.isEmpty() && !edges.isEmpty() ? &edges.back() : nullptr;
    for (const RowSpan &s : edges)
        if (!next && s.last > after) {
            next = &s;
            break;
        }
    if (next && next->last < h - 1)
        place = (next->first + next->last + 1) / 2.0;
    else if (next && gapRows > 0)
        place = next->first + gapRows / 2;
    else if (!next && labelRows > 0 && gapRows > 0) {
        // the gap lies beyond the piece: one label after the last start
        double start = -1e18;
        for (double s : starts)
            if (s <= std::max(after, 0) && s > start)
                start = s;
        if (start > -1e17)
            place = start + labelRows + gapRows / 2;
    }
    if (place >= 0) {
        r.cutFound = true;
        r.cutMm = (h - place) / kDotsPerMm;
    } else if (r.why.isEmpty()) {
        r.why = QStringLiteral("the cut's place is not on the piece");
    }
    return r;
}

int BlankTopRows(const QImage &page)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xFFFFFFu) != 0xFFFFFFu)
                return y;
    }
    return rgb.height();
}

std::string FormatLabelReport(const LabelReport &r)
{
    std::string out;
    char line[256];
    const char *what = r.blackMark ? "mark" : "gap";
    std::snprintf(line, sizeof line, "piece %.2f mm, %d %ss (%.2f mm), label %.2f mm\n", r.rows / kDotsPerMm,
                  int(r.blackMark ? r.marks.size() : r.gaps.size()), what, r.gapMm, r.labelMm);
    out += line;
    for (int i = 0; i < r.pages.size(); ++i) {
        const LabelPage &p = r.pages[i];
        if (p.startFound)
            std::snprintf(line, sizeof line, "page %d top %+.2f mm from its label's start, rows on a gap %d, on a mark %d\n",
                          i + 1, p.topMm, p.rowsOnGap, p.rowsOnMark);
        else
            std::snprintf(line, sizeof line, "page %d top not measured, rows on a gap %d, on a mark %d\n", i + 1,
                          p.rowsOnGap, p.rowsOnMark);
        out += line;
    }
    if (r.pages.isEmpty())
        out += "no page\n";
    if (r.cutFound) {
        std::snprintf(line, sizeof line, "cut %+.2f mm from its place\n", r.cutMm);
        out += line;
    }
    if (!r.why.isEmpty())
        out += "not measured: " + r.why.toStdString() + "\n";
    return out;
}

QStringList LabelsOutOfBounds(const LabelReport &r, double expectTopMm, double expectCutMm, double toleranceMm)
{
    QStringList out;
    auto mm = [](double v) { return QString::number(v, 'f', 2); };
    if (r.pages.isEmpty() && r.rows > 0)
        out << QStringLiteral("no page on the piece");
    const QString place = r.blackMark ? QStringLiteral("the mark ahead of it") : QStringLiteral("its label's start");
    for (int i = 0; i < r.pages.size(); ++i) {
        const LabelPage &p = r.pages[i];
        if (!p.startFound)
            out << QStringLiteral("page %1: %2 not found").arg(i + 1).arg(place);
        else if (std::fabs(p.topMm - expectTopMm) > toleranceMm)
            out << QStringLiteral("page %1: top %2 mm from its label's start, expected %3 mm: off by more than %4 mm")
                       .arg(i + 1).arg(mm(p.topMm), mm(expectTopMm), mm(toleranceMm));
        if (p.rowsOnGap > 0 || p.rowsOnMark > 0)
            out << QStringLiteral("page %1: %2 printed rows on a gap, %3 on a mark")
                       .arg(i + 1).arg(p.rowsOnGap).arg(p.rowsOnMark);
    }
    if (r.cutFound && std::fabs(r.cutMm - expectCutMm) > toleranceMm)
        out << QStringLiteral("cut %1 mm from its place, expected %2 mm: off by more than %3 mm")
                   .arg(mm(r.cutMm), mm(expectCutMm), mm(toleranceMm));
    return out;
}

}  // namespace printcheck
