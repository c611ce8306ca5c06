// profilechart - the characterisation chart of our profiles.
//
// Usage: profilechart chart <target.ti1> <page.png>
//        profilechart measure <target.ti1> <piece.png> <measured.ti3>
// "chart" draws the target's patches on a page to print with conversion
// off; "measure" finds them on the printed piece (its log beside it gives
// the passes) and writes their colours for colprof. Exit status 0 or 1.
#include "profile_chart.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool chart = a.size() == 4 && a[1] == QLatin1String("chart");
    const bool measure = a.size() == 5 && a[1] == QLatin1String("measure");
    if (!chart && !measure) {
        std::fprintf(stderr, "usage: profilechart chart <target.ti1> <page.png>\n"
                             "       profilechart measure <target.ti1> <piece.png> <measured.ti3>\n");
        return 1;
    }
    QString why;
    QVector<printcheck::ChartPatch> patches = printcheck::ReadTargetFile(a[2], &why);
    if (patches.isEmpty()) {
        std::fprintf(stderr, "profilechart: %s\n", qPrintable(why));
        return 1;
    }
    const QImage page = printcheck::ChartPage(&patches);
    if (chart) {
        if (!page.save(a[3])) {
            std::fprintf(stderr, "profilechart: cannot write %s\n", qPrintable(a[3]));
            return 1;
        }
        return 0;
    }
    const QImage piece(a[3]);
    const QFileInfo info(a[3]);
    const QString log = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".log");
    QVector<printcheck::Lab> labs;
    if (piece.isNull() || !printcheck::MeasureChart(piece, page, patches, QFileInfo::exists(log) ? log : QString(),
                                                    &labs, &why)) {
        std::fprintf(stderr, "profilechart: %s\n", piece.isNull() ? "cannot read the piece" : qPrintable(why));
        return 1;
    }
    if (!printcheck::WriteMeasurementFile(a[4], patches, labs)) {
        std::fprintf(stderr, "profilechart: cannot write %s\n", qPrintable(a[4]));
        return 1;
    }
    return 0;
}
