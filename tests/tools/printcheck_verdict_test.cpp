// printcheck as a program: its verdict and exit status on pieces of the
// sample page made here. A good piece is the page drawn dot for dot where
// the demo expects it (33 dots from the paper's left edge, its top on the
// leading edge, the cut at its last row); the others are that piece
// misplaced, cut short or cropped, or measured at the wrong page dpi.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "sample_page.h"
#include "tavo_test_support.h"

#ifndef PRINTCHECK_PATH
#error "PRINTCHECK_PATH names the program under test"
#endif

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

const int kLeftDots = 33;
const QString kExpectLeft = QString::number(kLeftDots * 25.4 / 600, 'f', 4);

QImage SamplePage()
{
    return MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
}

// The page at 600 dpi on white paper 2700 dots wide (wider than the demo's,
// so that a page moved right stays on it): its top-left corner at (x, y)
// dots, the piece `rows` long (0: to the page's last row).
QImage Piece(int x, int y, int rows = 0)
{
    const QImage page = SamplePage().scaled(SAMPLE_PAGE_WIDTH_300DPI * 2, SAMPLE_PAGE_HEIGHT_300DPI * 2);
    QImage piece(2700, rows > 0 ? rows : y + page.height(), QImage::Format_RGB32);
    piece.fill(Qt::white);
    QPainter(&piece).drawImage(x, y, page);
    return piece;
}

struct Outcome {
    int status = -1;
    QString out;
};

Outcome Printcheck(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(PRINTCHECK_PATH), args);
    Outcome r;
    // bounded: a hang ends the case, it does not time it
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

TEST(PrintcheckVerdict, ExitsNonZeroWhenAFigureIsOutOfItsBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString page600 = dir.filePath(QStringLiteral("page600.png"));
    ASSERT_TRUE(SamplePage().scaled(SAMPLE_PAGE_WIDTH_300DPI * 2, SAMPLE_PAGE_HEIGHT_300DPI * 2).save(page600));
    const QStringList expected = {QStringLiteral("--sample"), QStringLiteral("--expect-left"), kExpectLeft,
                                  QStringLiteral("--expect-top"), QStringLiteral("0"),
                                  QStringLiteral("--expect-cut"), QStringLiteral("0")};
    const int pageRows = SAMPLE_PAGE_HEIGHT_300DPI * 2;
    const struct {
        const char *name;
        std::function<QImage()> piece;
        QStringList args;       // before the piece; the page after it unless --sample is among them
        int status;
        const char *says;       // in the output
    } cases[] = {
        {"the page where it belongs", [] { return Piece(kLeftDots, 0); }, expected, 0, "verdict: as expected"},
        {"no expectations: the page lies whole on the piece", [] { return Piece(kLeftDots, 0); },
         {QStringLiteral("--sample")}, 0, "verdict: as expected"},
        {"the page 85 dots right of its place", [] { return Piece(kLeftDots + 85, 0); }, expected, 3,
         "out of bound: left edge 5.00 mm, expected 1.40 mm"},
        {"within the tolerance: 4 dots right", [] { return Piece(kLeftDots + 4, 0); }, expected, 0,
         "verdict: as expected"},
        {"a wider tolerance takes 85 dots", [] { return Piece(kLeftDots + 85, 0); },
         expected + QStringList{QStringLiteral("--tolerance"), QStringLiteral("4")}, 0, "verdict: as expected"},
        {"the page 60 dots low, the cut after it", [] { return Piece(kLeftDots, 60); }, expected, 3,
         "out of bound: top edge 2.54 mm"},
        {"the cut 20 rows inside the page", [] { return Piece(kLeftDots, 0, pageRows - 20); }, expected, 3,
         "the cut lies 0.85 mm inside the page"},
        {"cut short, without expectations", [] { return Piece(kLeftDots, 0, pageRows - 20); },
         {QStringLiteral("--sample")}, 3, "the cut lies 0.85 mm inside the page"},
        {"a 600-dpi page measured as 300 dpi",
         [] { return Piece(kLeftDots, 0); }, {}, 3, "not on the piece whole"},
        {"a 600-dpi page measured at 600 dpi", [] { return Piece(kLeftDots, 0); },
         {QStringLiteral("--page-dpi"), QStringLiteral("600")}, 0, "verdict: as expected"},
        {"the page's right part off the paper", [] { return Piece(kLeftDots + 1500, 0); },
         {QStringLiteral("--sample")}, 3, "patches not on the piece"},
        {"a blank piece: the best match lies off it", [] { return Piece(5000, 0, pageRows); },
         {QStringLiteral("--sample")}, 3, "not on the piece whole"},
        {"a tolerance that is not a number", [] { return Piece(kLeftDots, 0); },
         expected + QStringList{QStringLiteral("--tolerance"), QStringLiteral("x")}, 2, "--tolerance"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString piecePath = dir.filePath(QStringLiteral("piece.png"));
        ASSERT_TRUE(c.piece().save(piecePath));
        QStringList args = c.args;
        args << piecePath;
        if (!args.contains(QStringLiteral("--sample")))
            args << page600;
        const Outcome r = Printcheck(args);
        EXPECT_EQ(r.status, c.status) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.says))) << r.out.toStdString();
    }
}

TEST(PrintcheckVerdict, TheHelpGivesTheExitStatuses)
{
    const Outcome r = Printcheck({QStringLiteral("--help")});
    EXPECT_EQ(r.status, 0);
    for (const char *line : {"Exit status:", "  0  the piece is as expected", "  1  the page was not found",
                             "  2  bad options", "  3  a figure out of its bound", "--tolerance <mm>"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << "\n" << r.out.toStdString();
}

}  // namespace
