// printcheck - measures a printed piece against the page that was sent:
// where the page lies, the colour and banding of its uniform patches,
// two-way registration from its thin vertical lines, and the cut.
//
// Usage: printcheck [options] <piece.png> (<page image> | --sample)
// The piece's log (<piece>.log beside it) gives the passes; --log names
// another. Exit status 0 when the page was found, 1 otherwise, 2 for bad
// options.
//
// printcheck --labels [--label-mm L] [--gap-mm G] <piece.png> [<page> | --sample]
// measures the pages on a piece of label or black-mark stock instead
// (label_check.h): the piece's ink picture and the scan of its back are
// taken from beside it (<piece>-ink.png, <piece>-back.png) when they are
// there; the page, when given, says how tall a page is. Exit status 0 when
// every page's label start and the cut's place were found, 1 otherwise.
#include "label_check.h"
#include "print_check.h"
#include "sample_page.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures a printed piece against the page that was sent."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("piece"), QStringLiteral("The piece's 600-dpi picture."));
    parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("The page that was sent (not with --sample)."));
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
    parser.addOptions({sampleOpt, dpiOpt, logOpt, leftOpt, topOpt, cutOpt, labelsOpt, labelMmOpt, gapMmOpt, thumbOpt});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const bool sample = parser.isSet(sampleOpt);
    const bool labels = parser.isSet(labelsOpt);
    // the page is optional for the label measurement
    const bool argsFit = args.size() == (sample ? 1 : 2) || (labels && !sample && args.size() == 1);
    if (!argsFit) {
        std::fprintf(stderr, "printcheck: give a piece and a page, or a piece and --sample\n");
        return 2;
    }
    printcheck::Options options;
    bool ok = true;
    options.pageDpi = sample ? SAMPLE_PAGE_DPI : parser.value(dpiOpt).toInt(&ok);
    if (!ok || options.pageDpi <= 0 || 600 % options.pageDpi != 0) {
        std::fprintf(stderr, "printcheck: the page's dpi must divide 600\n");
        return 2;
    }
    const QString piecePath = args[0];
    options.logFile = parser.isSet(logOpt) ? parser.value(logOpt)
                                           : QFileInfo(piecePath).path() + QStringLiteral("/")
                                                 + QFileInfo(piecePath).completeBaseName() + QStringLiteral(".log");
    if (!QFileInfo::exists(options.logFile))
        options.logFile.clear();
    auto expected = [&](const QCommandLineOption &o) {
        bool good = true;
        const double v = parser.isSet(o) ? parser.value(o).toDouble(&good) : NAN;
        if (!good) {
            std::fprintf(stderr, "printcheck: --%s takes a number of mm\n", qPrintable(o.names().first()));
            std::exit(2);
        }
        return v;
    };
    const double left = expected(leftOpt), top = expected(topOpt), cut = expected(cutOpt);
    const double labelMm = expected(labelMmOpt), gapMm = expected(gapMmOpt);

    const QImage piece(piecePath);
    if (piece.isNull()) {
        std::fprintf(stderr, "printcheck: cannot read %s\n", qPrintable(piecePath));
        return 2;
    }
    QImage page;
    SamplePageLayout layout;
    if (sample) {
        page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
        layout = SamplePageGeometry(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    } else if (args.size() > 1) {
        page = QImage(args[1]);
    }
    if (labels) {
        const QString stem = QFileInfo(piecePath).path() + QStringLiteral("/") + QFileInfo(piecePath).completeBaseName();
        printcheck::LabelOptions lo;
        lo.labelMm = std::isnan(labelMm) ? 0 : labelMm;
        lo.gapMm = std::isnan(gapMm) ? 0 : gapMm;
        if (sample || args.size() > 1) {
            if (page.isNull()) {
                std::fprintf(stderr, "printcheck: cannot read the page\n");
                return 2;
            }
            const int scale = int(printcheck::kPieceDpi) / options.pageDpi;
            lo.pageRows = page.height() * scale;
            lo.pageBlankTop = printcheck::BlankTopRows(page) * scale;
        }
        const QImage back(stem + QStringLiteral("-back.png")), ink(stem + QStringLiteral("-ink.png"));
        const printcheck::LabelReport report = printcheck::MeasureLabels(piece, back, ink, lo);
        std::fputs(printcheck::FormatLabelReport(report).c_str(), stdout);
        if (parser.isSet(thumbOpt)
            && !piece.scaled(piece.size() / 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(parser.value(thumbOpt), "PNG")) {
            std::fprintf(stderr, "printcheck: cannot write %s\n", qPrintable(parser.value(thumbOpt)));
            return 2;
        }
        return report.why.isEmpty() ? 0 : 1;
    }
    if (page.isNull()) {
        std::fprintf(stderr, "printcheck: cannot read the page\n");
        return 2;
    }
    printcheck::Report report = printcheck::Measure(piece, page, options);
    // The sample page's patches by their names.
    for (printcheck::PatchMeasure &m : report.patches)
        for (const SamplePatch &p : layout.Patches)
            if (p.Rect == m.patch.rect)
                m.patch.name = p.Name;
    std::fputs(printcheck::FormatReport(report, left, top, cut).c_str(), stdout);
    return report.found ? 0 : 1;
}
