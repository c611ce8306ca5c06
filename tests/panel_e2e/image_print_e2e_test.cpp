// The image print screen against printcored over mechsim: opened from the
// standard main screen's "Image Print", two framed pictures from a USB stick
// (a PNG and a small PDF page) printed as one document with a cut after every
// page come out as two pieces, each inked over its own picture's size at the
// print resolution. The sample page printed from the screen at the panel's
// own quality (draft) comes out in its inks with its grey ramp in as many
// tones as it has, with the driver's defaults (no conversion), and keeps its
// greys grey and its colours' hues through our profiles (lcms_mode 3),
// measured with printcheck. The corpus's logo and phone photo print as they
// look on a screen (corpus_pictures.h), as they do from a host.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRect>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "content_files.h"
#include "corpus_pictures.h"
#include "ctavoprinter.h"
#include "imagedialog.h"
#include "panel_e2e_fixture.h"
#include "print_check.h"
#include "sample_page.h"
#include "tavo_path.h"
#include "true_colour.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int EDITION_STANDARD = 0;
constexpr int MECHSIM_SPEED = 8;
constexpr double IMAGE_DPI = 300.0;
constexpr double PIECE_DPI = 600.0;
const QString kStick = QStringLiteral("/run/media/sda1");

// A black frame of `line` units along the edges of a w x h area.
void DrawFrame(QPainter& p, int w, int h, int line)
{
    p.fillRect(QRect(0, 0, w, line), Qt::black);
    p.fillRect(QRect(0, h - line, w, line), Qt::black);
    p.fillRect(QRect(0, 0, line, h), Qt::black);
    p.fillRect(QRect(w - line, 0, line, h), Qt::black);
}

// One page of w x h points with a frame along its edges.
bool WriteFramedPdf(const QString& logical, int w, int h)
{
    QPdfWriter writer(MadePath(logical));
    writer.setPageSize(QPageSize(QSize(w, h), QPageSize::Point));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    DrawFrame(painter, w, h, 3);
    return painter.end();
}

class ImagePrintEndToEnd : public CPanelEndToEnd
{
protected:
    // The QA file printcored starts with: the driver's own tuning, edited.
    virtual void EditQa(qa_block&) {}

    // Of the pieces after the first `files`, the one with the most ink, or
    // none when none has any (a job may cut a strip of blank paper ahead of
    // its page).
    QString InkiestPiece(int files) const
    {
        const QStringList names = PieceFiles();
        QString piece;
        long most = 0;
        for (int i = files; i < names.size(); ++i) {
            const QImage ink(names[i].left(names[i].size() - 4) + "-ink.png");
            long inked = 0;
            for (int y = 0; y < ink.height(); y += 4)
                for (int x = 0; x < ink.width(); x += 4)
                    inked += (ink.pixel(x, y) & 0xFFFFFF) != 0;
            if (inked > most) {
                most = inked;
                piece = names[i];
            }
        }
        return piece;
    }

    // The file from the stick loaded into slot 1 of the image print screen
    // and printed alone; the piece with the most ink after it, or none.
    QString PrintFromStick(const QString& file, bool* loaded)
    {
        const int files = PieceFiles().size();
        *loaded = false;
        OnModal<ImageDialog>(
            [&](ImageDialog* screen) {
                *loaded = LoadThroughExplorer(screen->findChild<QPushButton*>("BtnLoadImage"), file, 2);
                screen->findChild<QCheckBox*>("checkBox_1")->setChecked(true);
                if (*loaded && screen->m_SelectMask == 0x01) {
                    screen->findChild<QPushButton*>("BtnPrint")->click();
                    WaitUntil([&] { return !InkiestPiece(files).isEmpty(); }, 4 * WAIT_MS);
                    WaitPrinterReady();
                }
                screen->findChild<QPushButton*>("btnClose")->click();
            },
            WAIT_MS);
        m_pScreen->findChild<QPushButton*>("btImage")->click();
        return InkiestPiece(files);
    }

    // The sample page from the stick through the image print screen, at the
    // panel's own quality; its piece measured against the page.
    printcheck::Report PrintSamplePage(std::string* inkFile)
    {
        printcheck::Report r;
        const QImage page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
        if (!WritePicture(kStick + "/sample.png", page, "png"))
            return r;
        bool loaded = false;
        const QString piece = PrintFromStick("sample.png", &loaded);
        if (!loaded || piece.isEmpty())
            return r;
        *inkFile = piece.left(piece.size() - 4).toStdString() + "-ink.png";
        printcheck::Options o;
        o.logFile = piece.left(piece.size() - 4) + ".log";
        r = printcheck::Measure(QImage(piece), page, o);
        std::printf("%s", printcheck::FormatReport(r, NAN, NAN, NAN).c_str());
        return r;
    }

    void SetUp() override
    {
        ASSERT_TRUE(StartPanel(EDITION_STANDARD, MECHSIM_SPEED, [this](qa_block& qa) { EditQa(qa); }));
        ASSERT_TRUE(WaitPrinterReady()) << Logs();
        ASSERT_TRUE(WriteMountTable({StickLine("sda1", kStick)}));
        CutEveryPageAsItIs();
    }
};

TEST_F(ImagePrintEndToEnd, TwoPicturesFromAStickPrintAsTwoPiecesEachInkedOverItsSize)
{
    // 2 x 1 inches at 300 dpi, and a 1.5 x 1 inch PDF page: both narrower
    // than the paper.
    QImage framed(600, 300, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter p(&framed);
        DrawFrame(p, 600, 300, 12);
    }
    ASSERT_TRUE(WritePicture(kStick + "/framed.png", framed, "png"));
    ASSERT_TRUE(WriteFramedPdf(kStick + "/small.pdf", 108, 72));

    const int before = Pieces();
    ASSERT_GE(before, 0);
    const int files = PieceFiles().size();
    bool loaded = false;
    QSize sizes[2];
    OnModal<ImageDialog>(
        [&](ImageDialog* screen) {
            auto* load = screen->findChild<QPushButton*>("BtnLoadImage");
            loaded = LoadThroughExplorer(load, "framed.png", 2) && LoadThroughExplorer(load, "small.pdf", 2);
            sizes[0] = screen->m_SlotImage[0].size();
            sizes[1] = screen->m_SlotImage[1].size();
            screen->findChild<QCheckBox*>("checkBox_1")->setChecked(true);
            screen->findChild<QCheckBox*>("checkBox_2")->setChecked(true);
            if (loaded && screen->m_SelectMask == 0x03) {
                screen->findChild<QPushButton*>("BtnPrint")->click();
                WaitUntil([&] { return Pieces() >= before + 2 && PieceFiles().size() >= files + 2; }, 4 * WAIT_MS);
                WaitPrinterReady();
            }
            screen->findChild<QPushButton*>("btnClose")->click();
        },
        WAIT_MS);
    m_pScreen->findChild<QPushButton*>("btImage")->click();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(sizes[0], QSize(600, 300));
    EXPECT_NEAR(sizes[1].width(), 450, 2) << "the PDF page at 300 dpi";
    EXPECT_NEAR(sizes[1].height(), 300, 2);
    ASSERT_EQ(Pieces(), before + 2) << Logs();

    // The pages follow each other without a gap and the cut lands on the
    // seam, within a few dots, so that the first piece may carry the edge of
    // the second picture: each piece is as wide as its own picture, the
    // first piece's picture alone (right of the narrower second one) is as
    // long as it, and the two pieces together as long as both.
    const QStringList names = PieceFiles();
    ASSERT_GE(names.size(), files + 2);
    QRect boxes[2];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QImage piece(names[files + i]);
        ASSERT_FALSE(piece.isNull());
        boxes[i] = InkedBox(piece);
        ASSERT_FALSE(boxes[i].isNull()) << "no ink";
        const double width = sizes[i].width() * PIECE_DPI / IMAGE_DPI;
        EXPECT_NEAR(boxes[i].width(), width, 0.02 * width) << boxes[i].width() << " x " << boxes[i].height();
        if (i == 0) {
            const int pastSecond = boxes[0].left() + qRound(sizes[1].width() * PIECE_DPI / IMAGE_DPI * 1.05);
            const QImage own = piece.copy(pastSecond, 0, piece.width() - pastSecond, piece.height());
            const double height = sizes[0].height() * PIECE_DPI / IMAGE_DPI;
            EXPECT_NEAR(InkedBox(own).height(), height, 0.02 * height);
        }
    }
    const double both = (sizes[0].height() + sizes[1].height()) * PIECE_DPI / IMAGE_DPI;
    EXPECT_NEAR(boxes[0].height() + boxes[1].height(), both, 0.02 * both);
    RecordProperty("first_piece_rows", boxes[0].height());
}

// With the driver's defaults (no conversion) at draft: each colour patch in
// the inks that make it, and a grey ramp of ten steps, not three.
TEST_F(ImagePrintEndToEnd, TheSamplePageAtDraftComesOutInItsInksWithEveryGreyStep)
{
    std::string ink;
    const printcheck::Report r = PrintSamplePage(&ink);
    ASSERT_TRUE(r.found) << Logs();
    ASSERT_EQ(r.patches.size(), 16);
    const QImage units(QString::fromStdString(ink));
    ASSERT_FALSE(units.isNull());
    const bool wants[6][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                              {false, true, true},  {true, false, true},  {true, true, false}};
    // Every dot of a patch, not a lattice of them: draft lays its drops on
    // a checkerboard of dots, and a lattice of even steps sees only one of
    // its colours, all drops or none by where the page happens to start.
    for (int i = 0; i < 6; ++i) {
        const QRect rect = r.patches[i].patch.rect.adjusted(6, 6, -6, -6);
        double sum[3] = {0, 0, 0};
        long n = 0;
        for (int y = qRound(r.pageY) + 2 * rect.top(); y < qRound(r.pageY) + 2 * (rect.bottom() + 1); ++y)
            for (int x = qRound(r.pageX) + 2 * rect.left(); x < qRound(r.pageX) + 2 * (rect.right() + 1); ++x) {
                const QRgb u = units.pixel(x, y);
                sum[0] += qRed(u);
                sum[1] += qGreen(u);
                sum[2] += qBlue(u);
                ++n;
            }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(sum[k] / n > 0.1, wants[i][k]) << r.patches[i].patch.name.toStdString() << " ink " << k;
    }
    for (int i = 7; i < 16; ++i)
        EXPECT_LT(r.patches[i].lab.L, r.patches[i - 1].lab.L - 1.0) << r.patches[i].patch.name.toStdString();
}

// Through our measured profiles (lcms_mode 3; a panel's page is always
// converted then): the figures of a true-colour print.
class ImagePrintThroughProfiles : public ImagePrintEndToEnd
{
protected:
    void EditQa(qa_block& qa) override
    {
        qa.lcms_mode = 3;
        const QString to = tavo::path(QStringLiteral("/home/root/icc/default/"));
        QDir().mkpath(to);
        const QDir from(QStringLiteral(TAVOLIN_ICC_DIR));
        for (const QString& name : from.entryList(QDir::Files))
            QFile::copy(from.filePath(name), to + name);
    }
};

// The corpus's logo and phone photo from a stick, each printed alone as the
// operator prints it (one slot): the logo's transparent parts are bare
// paper, the photo stands as its EXIF orientation says. A JPEG file cut
// short loads with a warning that says so.
TEST_F(ImagePrintThroughProfiles, PicturesFromAStickPrintAsTheyLookOnAScreen)
{
    // at the host's default quality, so that the figures compare
    _Printer_Settings_ settings{};
    g_PtrCtrl->EditMirror([&settings](CTavoMirror& m) {
        m.m_PrinterSettings.Quality = PS_QUALITY_HIGH;
        settings = m.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&settings);
    const QByteArray upright = JpegWithOrientation(corpus::FramedLandscape(), 1);
    ASSERT_TRUE(WriteBytes(kStick + "/logo.png", corpus::Png(corpus::TitledLogo())));
    ASSERT_TRUE(WriteBytes(kStick + "/phone-photo.jpg", JpegWithOrientation(corpus::FramedLandscape(), 6)));
    ASSERT_TRUE(WriteBytes(kStick + "/cut-short.jpg", upright.left(upright.size() * 6 / 10)));

    const struct {
        const char* kind;
        const char* file;
        std::function<std::string(const QImage&)> measure;
    } cases[] = {
        {"PNG logo, alpha over stored black", "logo.png", corpus::MeasureLogo},
        {"JPEG, EXIF orientation 6", "phone-photo.jpg", corpus::MeasureOrientation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool loaded = false;
        QElapsedTimer clock;
        clock.start();
        const QString piece = PrintFromStick(c.file, &loaded);
        ASSERT_TRUE(loaded);
        ASSERT_FALSE(piece.isEmpty()) << Logs();
        const std::string figure = c.measure(QImage(piece).convertToFormat(QImage::Format_RGB32));
        std::printf("corpus: %-5s %-34s %-26s %-18s %6.1f s  %s\n", "panel", c.kind, c.file, "printed",
                    double(clock.elapsed()) / 1000.0, figure.c_str());
    }

    QString warning;
    OnModal<ImageDialog>(
        [&](ImageDialog* screen) {
            LoadThroughExplorer(screen->findChild<QPushButton*>("BtnLoadImage"), "cut-short.jpg", 2, nullptr,
                                &warning);
            screen->findChild<QPushButton*>("btnClose")->click();
        },
        WAIT_MS);
    m_pScreen->findChild<QPushButton*>("btImage")->click();
    EXPECT_EQ(warning, "The picture cut-short.jpg is cut short: the part its file lacks shows grey in the preview "
                       "and prints grey");
}

TEST_F(ImagePrintThroughProfiles, TheSamplePageAtDraftKeepsItsGreysAndHues)
{
    std::string ink;
    const printcheck::Report r = PrintSamplePage(&ink);
    ASSERT_TRUE(r.found) << Logs();
    ExpectTrueColour(r);
}

}  // namespace
