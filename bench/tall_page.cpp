// tall_page - writes the 600 dpi sample page stacked several times as one
// PNG: the tall page bench/target_speed.sh prints.
//
// Usage: tall_page [--copies N] <file.png>   (default 4: 2504 x 5760)
#include "sample_page.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int copies = 4;
    // The option is taken only when exactly three arguments are given, so "--copies N" must come
    // before the file name; any other arrangement falls to the usage check.
    if (args.size() == 3 && args[0] == QLatin1String("--copies")) {
        bool ok = false;
        copies = args[1].toInt(&ok);
        // A non-numeric count becomes 0, which the check below refuses along with negative counts.
        if (!ok)
            copies = 0;
        args = args.mid(2);
    }
    if (args.size() != 1 || copies < 1) {
        std::fprintf(stderr, "usage: tall_page [--copies N] <file.png>\n");
        return 1;
    }
    const int dpi = 600;
    const QImage one = MakeSamplePage(SamplePageDefaultWidth(dpi), SamplePageDefaultHeight(dpi), dpi);
    // The canvas has no alpha channel, and each copy is drawn one page height below the last, e.g.
    // four copies of 1440 rows make 5760.
    QImage page(one.width(), one.height() * copies, QImage::Format_RGB888);
    {
        // The painter is scoped so that it ends before save reads the image.
        QPainter p(&page);
        for (int i = 0; i < copies; ++i)
            p.drawImage(0, i * one.height(), one);
    }
    if (!page.save(args[0], "PNG")) {
        std::fprintf(stderr, "tall_page: cannot write %s\n", qPrintable(args[0]));
        return 1;
    }
    std::printf("%s %d x %d\n", qPrintable(args[0]), page.width(), page.height());
    return 0;
}
