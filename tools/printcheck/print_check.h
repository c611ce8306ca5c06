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
//   1 mm bands, each band's mean absorptance (1 - reflectance) in the band
//   the patch absorbs most; the coefficient of variation of those means.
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
#include <QVector>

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

struct PatchMeasure {
    PagePatch patch;
    Lab lab;
    Lab target;                 // the page colour's own Lab
    double linear[3] = {0, 0, 0};
    int band = 0;               // 0 red, 1 green, 2 blue: the band the banding is read in
    int bands = 0;              // 1 mm bands measured
    double bandingCv = 0;       // coefficient of variation of their means, 0..1
    double bandMin = 0, bandMax = 0;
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

// The mean reflectance (linear sRGB) of the piece over a rectangle of the
// page, 1 mm in from its edges, the page placed as the report found it;
// false when that lies off the piece.
bool MeasureArea(const QImage &piece, const Report &where, const QRect &pageRect, double linear[3]);

// The report as text, one figure a line; expectations in mm are compared
// when given (NAN: not given).
std::string FormatReport(const Report &report, double expectLeftMm, double expectTopMm, double expectCutMm);

}  // namespace printcheck

#endif  // TAVOLIN_PRINT_CHECK_H
