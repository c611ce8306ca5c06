// pagesend - sends one page to a printer's host port as a host computer does:
// an image file (any format Qt reads) or the sample page.
//
// Usage: pagesend [options] (<image> | --sample)
// Exit status: 0 the printer queued the page; 1 bad options or image (a JPEG
// file cut short included);
// 2 no connection or the printer closed it; 3 no reply within the time-out;
// 4 a reply that is not the expected one, or the page was not queued.
// A picture whose page the printer would not take (above its largest page)
// is refused before its pixels are decoded, with exit status 1.
#include "jpeg_end.h"
#include "page_sender.h"
#include "paper_picture.h"
#include "picture_reader.h"
#include "sample_page.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

namespace {

const quint16 kHostPort = 9100;

int badInput(const QString &why)
{
    std::fprintf(stderr, "pagesend: %s\n", qPrintable(why));
    return SEND_BAD_INPUT;
}

// A whole number within [low, high]; false when the text is not one.
bool number(const QString &text, uint32_t low, uint32_t high, uint32_t *value)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 0);
    if (!ok || v < low || v > high)
        return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // Some image readers draw: an SVG's text needs the fonts of a GUI
    // application. pagesend shows nothing, so it needs no display: the
    // offscreen platform, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends one page to a printer's host port (start of document, the page, end of document)."));
    parser.addHelpOption();
    auto option = [&parser](const char *name, const char *help, const char *value, const QString &def) {
        const QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help),
                                   QString::fromLatin1(value), def);
        parser.addOption(o);
        return o;
    };
    const PageOptions d;
    const auto hostOpt = option("host", "Printer address (default 127.0.0.1).", "address", QStringLiteral("127.0.0.1"));
    const auto portOpt = option("port", "Printer port (default 9100).", "port", QString::number(kHostPort));
    const auto timeoutOpt = option("timeout", "Longest wait for a reply or for progress, in seconds (default 30).",
                                   "s", QStringLiteral("30"));
    // What the header says and what the printer does with it: it prints
    // at the header's quality and converts colours by its media kind; the
    // direction, the cut and the media sensing are the printer's own
    // settings, whatever the header says.
    const auto qualityOpt = option("quality", "Quality byte of the header: 2 normal, 3 and 4 high (default; 4 prints "
                                   "every row in three passes), any other draft; flag 0x20 prints with quality 4's "
                                   "overlap. Printing in one direction is the printer's setting (DIRECTIONMODE): "
                                   "the header's flag 0x10 is not read.", "q", QString::number(d.Quality));
    const auto cutOpt = option("cut", "Cut mode of the header: 1 after every page (default), 2 at the end of the "
                               "job, 4 none. The printer cuts as its setting says (CUTTINGOPT).", "c",
                               QString::number(d.CutMode));
    const auto copiesOpt = option("copies", "Copies of the page (default 1).", "n", QString::number(d.Copies));
    const auto paperOpt = option("paper-kind", "Media kind of the header, by which the printer chooses the colour "
                                 "profile: 1 plain, 2 matt, 3 glossy, 4 transparent, any other as 1 (default 0). The "
                                 "simulated printer has one paper: every kind's profile is its quality's.",
                                 "k", QString::number(d.PaperKind));
    const auto mediaOpt = option("media", "Media sensing of the header: 0 continuous (default), 1 gap labels, 2 "
                                 "black mark. The printer senses the media its setting names (PAPERTYPE).", "m",
                                 QString::number(d.MediaType));
    const auto gapOpt = option("page-gap", "Gap above the page in 1/10 mm (default 0).", "g", QString::number(d.PageGap));
    const auto scaleOpt = option("scale", "Scale: 0 as is (default), 1 fit to the paper width, "
                                 "50..100 that percentage of it.", "s", QString::number(d.ScaleMode));
    const QCommandLineOption sampleOpt(QStringLiteral("sample"), QStringLiteral("Send the sample page."));
    parser.addOption(sampleOpt);
    const auto sampleDpiOpt = option("sample-dpi", "Resolution the sample page is drawn for (default 300).", "dpi",
                                     QString::number(SAMPLE_PAGE_DPI));
    parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("The image to print."));
    parser.process(app);

    PageOptions opt;
    uint32_t port = 0, timeout = 0, dpi = 0;
    if (!number(parser.value(portOpt), 1, 65535, &port))
        return badInput(QStringLiteral("--port takes 1..65535"));
    if (!number(parser.value(timeoutOpt), 1, 3600, &timeout))
        return badInput(QStringLiteral("--timeout takes 1..3600 seconds"));
    if (!number(parser.value(qualityOpt), 0, 255, &opt.Quality))
        return badInput(QStringLiteral("--quality takes a byte"));
    if (!number(parser.value(cutOpt), 1, 4, &opt.CutMode) || opt.CutMode == 3)
        return badInput(QStringLiteral("--cut takes 1, 2 or 4"));
    if (!number(parser.value(copiesOpt), 1, 9999, &opt.Copies))
        return badInput(QStringLiteral("--copies takes 1..9999"));
    if (!number(parser.value(paperOpt), 0, 255, &opt.PaperKind))
        return badInput(QStringLiteral("--paper-kind takes 0..255"));
    if (!number(parser.value(mediaOpt), 0, 2, &opt.MediaType))
        return badInput(QStringLiteral("--media takes 0, 1 or 2"));
    if (!number(parser.value(gapOpt), 0, 10000, &opt.PageGap))
        return badInput(QStringLiteral("--page-gap takes 0..10000 (1/10 mm)"));
    if (!number(parser.value(scaleOpt), 0, 100, &opt.ScaleMode))
        return badInput(QStringLiteral("--scale takes 0, 1 or 50..100"));
    if (!number(parser.value(sampleDpiOpt), 300, 600, &dpi) || (dpi != 300 && dpi != 600))
        return badInput(QStringLiteral("--sample-dpi takes 300 or 600"));

    QImage image;
    QString what;
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(sampleOpt) == !files.isEmpty() || files.size() > 1)
        return badInput(QStringLiteral("give one image file or --sample (--help lists the options)"));
    if (parser.isSet(sampleOpt)) {
        image = MakeSamplePage(SamplePageDefaultWidth(int(dpi)), SamplePageDefaultHeight(int(dpi)), int(dpi));
        what = QStringLiteral("the sample page");
    } else {
        // The size is checked before the pixels are decoded: a picture the
        // printer would refuse is refused here at once.
        QString why;
        image = ReadPagePicture(files.first(), 0, &why);
        if (image.isNull())
            return badInput(QStringLiteral("%1: %2").arg(files.first(), why));
        // The decoder fills what a cut-short JPEG lacks with grey and goes
        // on; nobody sees a preview here before the paper is used.
        if (CheckJpegEnd(files.first()) == JPEG_CUT_SHORT)
            return badInput(QStringLiteral("cannot print %1: the JPEG file is cut short (its end is missing), "
                                           "so its lower part would print grey").arg(files.first()));
        // Laid on paper here, so that the picture as decoded is let go
        // before the page is sent.
        image = PictureOnPaper(image);
        if (image.isNull())
            return badInput(QStringLiteral("%1: the picture does not fit in memory").arg(files.first()));
        what = files.first();
    }

    const QString host = parser.value(hostOpt);
    CPageSender sender(host, static_cast<quint16>(port), static_cast<int>(timeout) * 1000);
    const SendResult result = sender.send(image, opt);
    if (result != SEND_OK) {
        std::fprintf(stderr, "pagesend: %s:%u: %s\n", qPrintable(host), port, qPrintable(sender.error()));
        return result;
    }
    std::printf("pagesend: %s (%d x %d, %u cop%s) queued by %s:%u\n", qPrintable(what), image.width(),
                image.height(), opt.Copies, opt.Copies == 1 ? "y" : "ies", qPrintable(host), port);
    return SEND_OK;
}
