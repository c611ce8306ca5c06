// printcheck - measures a printed piece against the page that was sent:
// where the page lies, the colour and banding of its uniform patches,
// two-way registration from its thin vertical lines, and the cut.
//
// Usage: printcheck [options] <piece.png> (<page image> | --sample)
// The piece's log (<piece>.log beside it) gives the passes; --log names
// another.
//
// printcheck --labels [--label-mm L] [--gap-mm G] <piece.png> [<page> | --sample]
// measures the pages on a piece of label or black-mark stock instead
// (label_check.h): the piece's ink picture and the scan of its back are
// taken from beside it (<piece>-ink.png, <piece>-back.png) when they are
// there; the page, when given, says how tall a page is.
//
// The last line is the verdict, and the exit status says it (kExitHelp):
// a piece is as expected only when every figure is within its bound.
#include "label_check.h"
#include "print_check.h"
#include "sample_page.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Exit statuses with the meanings kExitHelp gives for --help. Verdict returns all of them but
// kExitUsage, which main returns itself on bad options or unreadable files.
enum {
    kExitAsExpected = 0,
    kExitNotFound = 1,
    kExitUsage = 2,
    kExitOutOfBound = 3,
};

const char *const kExitHelp =
    "Exit status:\n"
    "  0  the piece is as expected: the page found on it, every figure within its bound\n"
    "  1  the page was not found on the piece (--labels: no gap or mark, or the cut's\n"
    "     place not on the piece)\n"
    "  2  bad options, or a piece or page that cannot be read\n"
    "  3  a figure out of its bound: an edge or the cut further than the tolerance from\n"
    "     where --expect-left, --expect-top or --expect-cut put it; a page that does not\n"
    "     lie whole on the piece (an edge before the paper's or past the piece's, the cut\n"
    "     inside the page: a page measured at the wrong --page-dpi reads so); a patch of\n"
    "     the page not on the piece. --labels: a page whose label start is not found or\n"
    "     whose top is off its place (--expect-top, default 0) by more than the tolerance,\n"
    "     printed rows on a gap or mark, the cut off its place (--expect-cut, default 0).\n";

// The lines out of bound and the verdict, after the figures.
int Verdict(const QStringList &outOfBound, bool notFound)
{
    // Each line out of bound is printed before the verdict, which is always the last line. Out of
    // bound wins over not found: a label report whose why is set and which also has figures out of
    // bound exits with kExitOutOfBound, not kExitNotFound.
    for (const QString &line : outOfBound)
        std::printf("out of bound: %s\n", qPrintable(line));
    if (!outOfBound.isEmpty()) {
        // One line gives "1 figure out of bound", three give "3 figures out of bound".
        std::printf("verdict: %d figure%s out of bound\n", int(outOfBound.size()), outOfBound.size() == 1 ? "" : "s");
        return kExitOutOfBound;
    }
    if (notFound) {
        std::printf("verdict: not measured\n");
        return kExitNotFound;
    }
    std::printf("verdict: as expected\n");
    return kExitAsExpected;
}

}  // namespace

int main(int argc, char **argv)
{
    // process() below takes the application object and exits on --help or an unknown option, so
    // the application has to be built first.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures a printed piece against the page that was sent.\n\n")
                                     + QLatin1String(kExitHelp));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("piece"), QStringLiteral("The piece's 600-dpi picture."));
    parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("The page that was sent (not with --sample)."));
    // With --sample the page is built in memory at SAMPLE_PAGE_DPI, and --page-dpi is not read.
    const QCommandLineOption sampleOpt(QStringLiteral("sample"), QStringLiteral("The page is the sample page (300 dpi)."));
    const QCommandLineOption dpiOpt(QStringLiteral("page-dpi"), QStringLiteral("The page's dpi (default 300)."),
                                    QStringLiteral("dpi"), QStringLiteral("300"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("The piece's log (default: beside it)."),
                                    QStringLiteral("file"));
    const QCommandLineOption leftOpt(QStringLiteral("expect-left"),
                                     QStringLiteral("Where the page's left edge belongs, mm from the paper's."),
                                     QStringLiteral("mm"));
    const QCommandLineOption topOpt(QStringLiteral("expect-top"),
                                    QStringLiteral("Where the page's top edge belongs, mm from the piece's leading edge."),
                                    QStringLiteral("mm"));
    const QCommandLineOption cutOpt(QStringLiteral("expect-cut"),
                                    QStringLiteral("Where the cut belongs, mm after the page's last row."),
                                    QStringLiteral("mm"));
    const QCommandLineOption labelsOpt(QStringLiteral("labels"),
                                       QStringLiteral("Measure the pages on label or black-mark stock."));
    const QCommandLineOption labelMmOpt(QStringLiteral("label-mm"),
                                        QStringLiteral("The label's length (black mark: the stock between marks)."),
                                        QStringLiteral("mm"));
    const QCommandLineOption gapMmOpt(QStringLiteral("gap-mm"), QStringLiteral("The gap's (or mark's) width."),
                                      QStringLiteral("mm"));
    const QCommandLineOption thumbOpt(QStringLiteral("thumbnail"),
                                      QStringLiteral("With --labels: the piece at a sixth of its size, to this PNG."),
                                      QStringLiteral("file"));
    const QCommandLineOption toleranceOpt(
        QStringLiteral("tolerance"),
        QStringLiteral("How far an edge or the cut may lie from where it is expected (default %1).")
            .arg(printcheck::kToleranceMm),
        QStringLiteral("mm"));
    parser.addOptions(
        {sampleOpt, dpiOpt, logOpt, leftOpt, topOpt, cutOpt, toleranceOpt, labelsOpt, labelMmOpt, gapMmOpt, thumbOpt});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const bool sample = parser.isSet(sampleOpt);
    const bool labels = parser.isSet(labelsOpt);
    // the page is optional for the label measurement
    const bool argsFit = args.size() == (sample ? 1 : 2) || (labels && !sample && args.size() == 1);
    // With --sample there is exactly one positional argument, the piece. Otherwise there are two,
    // a piece and a page, except that --labels alone may take the piece by itself. For example,
    // "--labels --sample a.png b.png" is refused, because --sample allows only one.
    if (!argsFit) {
        std::fprintf(stderr, "printcheck: give a piece and a page, or a piece and --sample\n");
        return kExitUsage;
    }
    printcheck::Options options;
    bool ok = true;
    options.pageDpi = sample ? SAMPLE_PAGE_DPI : parser.value(dpiOpt).toInt(&ok);
    // The piece is at 600 dpi, so a page dpi must divide 600 to give a whole number of dots per
    // page pixel: 300 gives 2, 200 gives 3, and 250 is refused. The !ok and <= 0 tests come first,
    // so the modulo never divides by zero.
    if (!ok || options.pageDpi <= 0 || 600 % options.pageDpi != 0) {
        std::fprintf(stderr, "printcheck: the page's dpi must divide 600\n");
        return kExitUsage;
    }
    const QString piecePath = args[0];
    // The default log is the piece's path with its last suffix replaced: "scans/p1.v2.png" gives
    // "scans/p1.v2.log", since completeBaseName keeps everything but the last suffix.
    options.logFile = parser.isSet(logOpt) ? parser.value(logOpt)
                                           : QFileInfo(piecePath).path() + QStringLiteral("/")
                                                 + QFileInfo(piecePath).completeBaseName() + QStringLiteral(".log");
    // A log that does not exist is dropped. Measure then reads no passes and reports no
    // registration instead of failing.
    if (!QFileInfo::exists(options.logFile))
        options.logFile.clear();
    // An unset option gives NaN, which the later code reads as "no expectation". A set value that
    // is not a number ends the program with kExitUsage from inside the lambda.
    auto expected = [&](const QCommandLineOption &o) {
        bool good = true;
        const double v = parser.isSet(o) ? parser.value(o).toDouble(&good) : NAN;
        if (!good) {
            std::fprintf(stderr, "printcheck: --%s takes a number of mm\n", qPrintable(o.names().first()));
            std::exit(kExitUsage);
        }
        return v;
    };
    const double left = expected(leftOpt), top = expected(topOpt), cut = expected(cutOpt);
    const double labelMm = expected(labelMmOpt), gapMm = expected(gapMmOpt);
    // A set --tolerance goes through the same parse. When it is unset the tolerance falls back to
    // kToleranceMm.
    const double tolerance = parser.isSet(toleranceOpt) ? expected(toleranceOpt) : printcheck::kToleranceMm;
    // The test is a negated comparison, so a NaN tolerance is refused along with a negative one.
    if (!(tolerance >= 0)) {
        std::fprintf(stderr, "printcheck: --tolerance takes a number of mm, 0 or more\n");
        return kExitUsage;
    }

    // The piece must load before anything is measured. An unreadable page is checked only later,
    // because --labels may run without a page.
    const QImage piece(piecePath);
    if (piece.isNull()) {
        std::fprintf(stderr, "printcheck: cannot read %s\n", qPrintable(piecePath));
        return kExitUsage;
    }
    QImage page;
    SamplePageLayout layout;
    // The layout is kept so the sample's patches can be named after measuring; for a page given on
    // the command line it stays default-constructed.
    if (sample) {
        page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
        layout = SamplePageGeometry(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    } else if (args.size() > 1) {
        page = QImage(args[1]);
    }
    // Label stock takes its own path and returns from it; everything after this branch measures a
    // single page.
    if (labels) {
        // The stem is the piece's path without its last suffix; the -back and -ink files are found
        // from it.
        const QString stem = QFileInfo(piecePath).path() + QStringLiteral("/") + QFileInfo(piecePath).completeBaseName();
        printcheck::LabelOptions lo;
        // NaN (not given) becomes 0, which LabelOptions reads as unknown.
        lo.labelMm = std::isnan(labelMm) ? 0 : labelMm;
        lo.gapMm = std::isnan(gapMm) ? 0 : gapMm;
        // A page, whether given or sampled, only sets how tall a page is on the piece and how many
        // of its top rows carry no ink.
        if (sample || args.size() > 1) {
            if (page.isNull()) {
                std::fprintf(stderr, "printcheck: cannot read the page\n");
                return kExitUsage;
            }
            // Converts page pixels to piece rows. With a scale of 2, an 1800-pixel page is 3600
            // rows tall and 40 blank top pixels become 80 rows.
            const int scale = int(printcheck::kPieceDpi) / options.pageDpi;
            lo.pageRows = page.height() * scale;
            lo.pageBlankTop = printcheck::BlankTopRows(page) * scale;
        }
        // A missing file gives a null QImage, which MeasureLabels takes as no back scan or no ink
        // picture.
        const QImage back(stem + QStringLiteral("-back.png")), ink(stem + QStringLiteral("-ink.png"));
        const printcheck::LabelReport report = printcheck::MeasureLabels(piece, back, ink, lo);
        // The figures are printed before the thumbnail is written. A failed write therefore still
        // leaves them on stdout, while the exit status is kExitUsage.
        std::fputs(printcheck::FormatLabelReport(report).c_str(), stdout);
        // Dividing the QSize by 6 rounds each side: 4800 x 7000 gives 800 x 1167.
        if (parser.isSet(thumbOpt)
            && !piece.scaled(piece.size() / 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(parser.value(thumbOpt), "PNG")) {
            std::fprintf(stderr, "printcheck: cannot write %s\n", qPrintable(parser.value(thumbOpt)));
            return kExitUsage;
        }
        // An unset --expect-top or --expect-cut counts as 0 here. Any non-empty why counts as not
        // measured.
        return Verdict(printcheck::LabelsOutOfBounds(report, std::isnan(top) ? 0 : top, std::isnan(cut) ? 0 : cut,
                                                     tolerance),
                       !report.why.isEmpty());
    }
    // Reached only without --labels, where a page is required.
    if (page.isNull()) {
        std::fprintf(stderr, "printcheck: cannot read the page\n");
        return kExitUsage;
    }
    // Measure places the page and reads its lines and patches. Afterwards, a patch whose page
    // rectangle equals a sample-layout patch's exactly takes that patch's name; the others keep
    // the name FindPatches gave them.
    printcheck::Report report = printcheck::Measure(piece, page, options);
    // The sample page's patches by their names.
    for (printcheck::PatchMeasure &m : report.patches)
        for (const SamplePatch &p : layout.Patches)
            if (p.Rect == m.patch.rect)
                m.patch.name = p.Name;
    // Unset expectations stay NaN, so FormatReport prints no comparison for them.
    std::fputs(printcheck::FormatReport(report, left, top, cut).c_str(), stdout);
    printcheck::Bounds bounds;
    bounds.leftMm = left;
    bounds.topMm = top;
    bounds.cutMm = cut;
    bounds.toleranceMm = tolerance;
    // When the page is not found, OutOfBounds returns an empty list, so the verdict is "not
    // measured".
    return Verdict(printcheck::OutOfBounds(report, bounds), !report.found);
}
