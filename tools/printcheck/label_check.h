// label_check.h - where pages lie on die-cut label and black-mark stock.
//
// A piece of label stock shows its gaps on the front (the liner between two
// labels); black-mark stock carries its marks on the back, which a scan of
// the back shows (mechsim's "<piece>-back.png", drawn as seen through the
// front, so its rows and columns are the front's). The measurement finds
// the gaps and marks, the pages printed on the piece (runs of printed rows,
// from the piece's ink picture "<piece>-ink.png" when there is one, else
// from the picture itself), and reports for each page:
//
// - its top against its label's start: the label's leading edge (the first
//   row after the gap ahead of it), or on black-mark stock the first row
//   behind the mark ahead of it; positive when the page starts behind it;
// - its printed rows that lie on a gap (the liner) or on a mark;
//
// and where the piece was cut against its place: the middle of the gap (or
// mark) after the last page's label.
//
// A start or a place that lies off the piece is taken from the stock's
// label length and gap (or mark) width when they are known: given, or read
// off whole labels and gaps on the piece.
#ifndef TAVOLIN_LABEL_CHECK_H
#define TAVOLIN_LABEL_CHECK_H

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <string>

namespace printcheck {

struct LabelOptions {
    double labelMm = 0;     // label length (black mark: the stock between two marks); 0 unknown
    double gapMm = 0;       // gap or mark width; 0 unknown
    int pageRows = 0;       // the page's height on the piece in rows; 0: a page is a run of printed rows
    int pageBlankTop = 0;   // rows at the page's top that carry no ink
};

// Piece rows, both included; row 0 is the leading edge.
struct RowSpan {
    int first = 0, last = -1;
    int rows() const { return last - first + 1; }
};

struct LabelPage {
    RowSpan rows;                   // the page as it lies on the piece
    bool startFound = false;
    double topMm = 0;               // page top behind its label's start
    int rowsOnGap = 0, rowsOnMark = 0;  // printed rows on the liner, on a mark
};

struct LabelReport {
    int rows = 0;                   // the piece's length in rows
    bool blackMark = false;         // marks, not gaps
    QVector<RowSpan> gaps, marks;
    double labelMm = 0, gapMm = 0;  // as used: given, or read off the piece
    QVector<LabelPage> pages;
    bool cutFound = false;
    double cutMm = 0;               // the piece's trailing edge behind its place
    QString why;                    // what could not be measured
};

// front: the piece's picture; back: its back (null: none); ink: its ink
// picture (null: printed rows are read off the front).
LabelReport MeasureLabels(const QImage &front, const QImage &back, const QImage &ink,
                          const LabelOptions &options);

// The rows at the top of a page that are white throughout.
int BlankTopRows(const QImage &page);

// One figure a line.
std::string FormatLabelReport(const LabelReport &report);

// The figures of a report that are out of their bounds, one line each; none
// when the piece is as expected: every page on it with its top within the
// tolerance of its place (expectTopMm behind its label's start), no printed
// row on a gap or a mark, and the cut within the tolerance of its place
// (expectCutMm behind it) when that was found.
QStringList LabelsOutOfBounds(const LabelReport &report, double expectTopMm, double expectCutMm,
                              double toleranceMm);

}  // namespace printcheck

#endif  // TAVOLIN_LABEL_CHECK_H
