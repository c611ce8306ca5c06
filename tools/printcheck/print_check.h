// print_check.h - measures a printed piece against the page that was sent.
//
// A piece is a 600-dpi picture of what came out (mechsim writes what a
// scanner would see, a real printer's piece would be scanned); the page is
// the image the host sent, at its own dpi (300 or 600). The measurements:
//
// - Where the page lies on the piece: the offset of the page's top-left
//   corner in dots, found by matching the page's darkness against the
//   piece's (coarse to fine), then taken from the page's thin lines where it
//   has them: vertical lines in rows that forward passes alone printed give
//   the left edge, the topmost horizontal line the top.
// - Uniform patches: every rectangle of one colour at least 3 mm on each
//   side. Inside it, 1 mm in from its edges, the mean reflectance of each
//   band (red, green, blue, as linear sRGB) is taken to CIELAB (D50, the
//   ICC connection space, paper white L* 100). Banding: the patch's rows in
//   bands of 0.5 mm, each band's colour against the patch's median colour
//   (the median of the bands' L*, a* and b*) as a CIEDE2000 difference;
//   the worst band is the figure, so a band of another hue counts as much
//   as one of another lightness. Hairlines: pairs of rows next to where a
//   pass's first nozzle row lands (from the piece's log), their L* over the
//   patch's joins against the median of every pair of its rows.
// - Two-way registration: for each thin vertical line (one page pixel wide,
//   at least 5 mm long), where reverse passes put it against where forward
//   passes put it, in dots (positive: reverse to the right). Which rows a
//   pass printed comes from the piece's log ("pass N forward|reverse paper
//   row R ..."): the line's centre in rows that only forward passes cover is
//   the forward position; rows only reverse passes cover give the reverse
//   position directly, rows both cover are fitted as two copies of the
//   forward line's profile.
// - Placement and cut: the page's left and top edge from the piece's left
//   and leading edges, and the piece's trailing edge (the cut) from the
//   page's last row, in mm; against expected values when the caller has them.
#ifndef TAVOLIN_PRINT_CHECK_H
#define TAVOLIN_PRINT_CHECK_H

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace printcheck {

constexpr double kPieceDpi = 600.0;
constexpr double kDotsPerMm = kPieceDpi / 25.4;

struct Lab {
    double L = 0, a = 0, b = 0;
    double chroma() const;
    double hue() const;     // degrees 0..360
};

// CIELAB (D50) of an sRGB colour, and of linear sRGB reflectances 0..1.
Lab SrgbToLab(QRgb colour);
Lab LinearToLab(const double rgb[3]);
double SrgbToLinear(int value);
// Hue difference in degrees, 0..180.
double HueDifference(double h1, double h2);
// CIEDE2000 colour difference.
double DeltaE00(const Lab &a, const Lab &b);

// One pass as the piece's log gives it.
struct Pass {
    bool reverse = false;
    int paperRow = 0;       // piece row under the pen's first nozzle row
    int firstColumn = 0;    // piece column of the swath's first pixel column
};
std::vector<Pass> ReadPassLog(const QString &logFile);
// Rows a pass's nozzles cover, from its paper row.
constexpr int kPassRows = 342;

// A rectangle of one colour on the page, in page pixels.
struct PagePatch {
    QRect rect;
    QRgb colour = 0;
    QString name;
};
// Every rectangle of one non-white colour whose sides are at least minMm,
// in the order of their top-left pixels (rows, then columns).
QVector<PagePatch> FindPatches(const QImage &page, int pageDpi, double minMm = 3.0);

// A thin vertical line on the page: one pixel wide, white on both sides.
struct PageLine {
    int x = 0;
    int top = 0, bottom = 0;    // page rows, inclusive
};
QVector<PageLine> FindVerticalLines(const QImage &page, int pageDpi, double minMm = 5.0);
// Thin horizontal lines, as rows (x is the row, top/bottom the columns).
QVector<PageLine> FindHorizontalLines(const QImage &page, int pageDpi, double minMm = 5.0);

// Rows of a patch against each other.
constexpr double kBandMm = 0.5;
constexpr int kHairlineRows = 2;        // piece rows read together for a hairline
constexpr int kHairlineReach = 3;       // how far from a pass's first nozzle row one is looked for
struct RowBanding {
    Lab median;                 // of the bands' L*, a* and b*
    int bands = 0;              // bands of kBandMm measured
    double worst = 0;           // largest CIEDE2000 difference of a band from the median
    double worstMm = 0;         // where that band starts, mm below the measured area's top
    int joins = 0;              // passes whose first nozzle row lands inside (clear of the ends)
    double hairline = 0;        // L* of the rows there less the median of such rows elsewhere
};
// rows: the mean linear reflectance of each piece row of a patch, the first
// at piece row firstRow; passes from the piece's log (none: no hairlines).
RowBanding BandRows(const std::vector<std::array<double, 3>> &rows, int firstRow, const std::vector<Pass> &passes);

struct PatchMeasure {
    PagePatch patch;
    Lab lab;
    Lab target;                 // the page colour's own Lab
    double linear[3] = {0, 0, 0};
    RowBanding banding;
    bool valid = false;
};

struct LineRegistration {
    PageLine line;
    double forward = 0;         // piece column of the line's centre in forward rows
    double reverse = 0;         // and in reverse rows
    double dots = 0;            // reverse - forward
    double weight = 0;          // rows of reverse ink the figure rests on
    bool forwardSeen = false, reverseSeen = false;
};

struct Report {
    bool found = false;
    double pageX = 0, pageY = 0;    // dots: the page's top-left corner on the piece
    double scale = 2;               // piece dots per page pixel
    int pieceWidth = 0, pieceHeight = 0;
    int pageWidth = 0, pageHeight = 0;
    double leftMm = 0, topMm = 0;   // page edges from the piece's left and leading edges
    double cutMm = 0;               // the piece's trailing edge after the page's last row
    QVector<PatchMeasure> patches;
    QVector<LineRegistration> lines;
    bool registrationSeen = false;
    double registrationDots = 0;    // weighted over the lines
    QString why;                    // what could not be measured
};

struct Options {
    int pageDpi = 300;
    QString logFile;                // the piece's log (the pass lines); empty: none
};

Report Measure(const QImage &piece, const QImage &page, const Options &options);
// Measure for a chart of patches whose rectangles the caller knows: false,
// with why, when the page is not found on the piece.
bool PlaceChart(const QImage &piece, const QImage &page, int pageDpi, const QString &logFile, Report *where,
                QString *why);

// The mean reflectance (linear sRGB) of the piece over a rectangle of the
// page, 1 mm in from its edges, the page placed as the report found it;
// false when that lies off the piece.
bool MeasureArea(const QImage &piece, const Report &where, const QRect &pageRect, double linear[3]);
// The same row by row: each piece row's mean reflectance over the area, the
// first at piece row *firstRow.
bool MeasureAreaRows(const QImage &piece, const Report &where, const QRect &pageRect,
                     std::vector<std::array<double, 3>> *rows, int *firstRow);

// The report as text, one figure a line; expectations in mm are compared
// when given (NAN: not given).
std::string FormatReport(const Report &report, double expectLeftMm, double expectTopMm, double expectCutMm);

// What a piece is held to: the page's edges and the cut at their expected
// places (mm, NAN: not given) within the tolerance.
constexpr double kToleranceMm = 0.25;
struct Bounds {
    double leftMm = NAN, topMm = NAN, cutMm = NAN;
    double toleranceMm = kToleranceMm;
};
// The figures of a report that are out of their bounds, one line each;
// none when the piece is as expected. Besides the expected places: a page
// that does not lie whole on the piece (an edge before the paper's, a side
// past the piece's, a cut inside the page: a page measured at the wrong dpi
// reads so too) and a patch of the page that is not on the piece. A page
// not found is the report's own failure (found), not a figure.
QStringList OutOfBounds(const Report &report, const Bounds &bounds);

}  // namespace printcheck

#endif  // TAVOLIN_PRINT_CHECK_H
