// samplepage - writes the sample page as a PNG.
//
// Usage: samplepage [--width N] [--height N] [--dpi N] <file.png>
// The defaults fill the printer's print width at the resolution (1252 x 720
// at 300 dpi). Exit status: 0 written, 1 bad arguments or a failed write.
#include "sample_page.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the sample page as a PNG."));
    parser.addHelpOption();
    const QCommandLineOption dpiOpt(QStringLiteral("dpi"), QStringLiteral("Resolution (default 300)."),
                                    QStringLiteral("n"), QString::number(SAMPLE_PAGE_DPI));
    const QCommandLineOption widthOpt(QStringLiteral("width"),
                                      QStringLiteral("Width in pixels (default: the print width)."),
                                      QStringLiteral("n"));
    const QCommandLineOption heightOpt(QStringLiteral("height"), QStringLiteral("Height in pixels."),
                                       QStringLiteral("n"));
    parser.addOptions({dpiOpt, widthOpt, heightOpt});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The PNG to write."));
    // process() prints the help or the error for an unknown option and ends the program itself.
    parser.process(app);

    bool ok = true;
    const int dpi = parser.value(dpiOpt).toInt(&ok);
    if (!ok || dpi <= 0 || parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "samplepage: give a positive --dpi and one output file\n");
        return 1;
    }
    int width = SamplePageDefaultWidth(dpi);
    int height = SamplePageDefaultHeight(dpi);
    // ok carries over: a width that does not parse skips the height and the drawing, and the
    // resulting null image takes the error exit below.
    if (parser.isSet(widthOpt))
        width = parser.value(widthOpt).toInt(&ok);
    if (ok && parser.isSet(heightOpt))
        height = parser.value(heightOpt).toInt(&ok);
    // MakeSamplePage returns a null image below 20 x 20 mm, the case this message names.
    const QImage page = ok ? MakeSamplePage(width, height, dpi) : QImage();
    if (page.isNull()) {
        std::fprintf(stderr, "samplepage: a page of %d x %d at %d dpi is too small (at least 20 x 20 mm)\n",
                     width, height, dpi);
        return 1;
    }
    const QString file = parser.positionalArguments().first();
    if (!page.save(file, "PNG")) {
        std::fprintf(stderr, "samplepage: cannot write %s\n", qPrintable(file));
        return 1;
    }
    // The written path goes to stdout only on success.
    std::printf("%s\n", qPrintable(file));
    return 0;
}
