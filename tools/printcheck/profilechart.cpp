// profilechart - the characterisation chart of our profiles.
//
// Usage: profilechart chart [--dpi 600] <target.ti1> <page.png>
//        profilechart measure [--dpi 600] <target.ti1> <measured.ti3> <piece.png>...
// "chart" draws the target's patches on a page (300 dpi, or 600) to print
// with conversion off; "measure" finds them on each printed piece (its log
// beside it gives the passes) and writes their colours for colprof, each
// patch's reflectance the mean over the pieces: a print's halftone and the
// sharing of its overlap rows draw at random, and one piece's patch differs
// from another's by a few tenths of a unit. Exit status 0 or 1.
#include "profile_chart.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments();
    a.removeFirst();
    int dpi = 300;
    if (a.size() >= 3 && a[1] == QLatin1String("--dpi")) {
        dpi = a[2] == QLatin1String("600") ? 600 : a[2] == QLatin1String("300") ? 300 : 0;
        a.removeAt(1);
        a.removeAt(1);
    }
    const bool chart = a.size() == 3 && a[0] == QLatin1String("chart");
    const bool measure = a.size() >= 4 && a[0] == QLatin1String("measure");
    if ((!chart && !measure) || dpi == 0) {
        std::fprintf(stderr, "usage: profilechart chart [--dpi 600] <target.ti1> <page.png>\n"
                             "       profilechart measure [--dpi 600] <target.ti1> <measured.ti3> <piece.png>...\n");
        return 1;
    }
    QString why;
    QVector<printcheck::ChartPatch> patches = printcheck::ReadTargetFile(a[1], &why);
    if (patches.isEmpty()) {
        std::fprintf(stderr, "profilechart: %s\n", qPrintable(why));
        return 1;
    }
    const QImage page = printcheck::ChartPage(&patches, dpi);
    if (chart) {
        if (!page.save(a[2])) {
            std::fprintf(stderr, "profilechart: cannot write %s\n", qPrintable(a[2]));
            return 1;
        }
        return 0;
    }
    QVector<std::array<double, 3>> sum(patches.size(), std::array<double, 3>{0, 0, 0});
    const QStringList pieces = a.mid(3);
    for (const QString &file : pieces) {
        const QImage piece(file);
        const QFileInfo info(file);
        const QString log = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".log");
        QVector<printcheck::Lab> labs;
        QVector<std::array<double, 3>> linear;
        if (piece.isNull() || !printcheck::MeasureChart(piece, page, dpi, patches,
                                                        QFileInfo::exists(log) ? log : QString(), &labs, &why,
                                                        &linear)) {
            std::fprintf(stderr, "profilechart: %s: %s\n", qPrintable(file),
                         piece.isNull() ? "cannot read the piece" : qPrintable(why));
            return 1;
        }
        for (int i = 0; i < patches.size(); ++i)
            for (int b = 0; b < 3; ++b)
                sum[i][size_t(b)] += linear[i][size_t(b)] / pieces.size();
    }
    QVector<printcheck::Lab> labs;
    for (const std::array<double, 3> &m : sum)
        labs.append(printcheck::LinearToLab(m.data()));
    if (!printcheck::WriteMeasurementFile(a[2], patches, labs)) {
        std::fprintf(stderr, "profilechart: cannot write %s\n", qPrintable(a[2]));
        return 1;
    }
    return 0;
}
