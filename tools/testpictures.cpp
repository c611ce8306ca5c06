// testpictures - writes the pictures the factory test hub prints.
//
// Usage: testpictures <root>            the stored pictures under <root>:
//          /home/root/test_head.bmp, /home/root/test_image1.jpg .. 3.jpg,
//          /home/root/download/ballot_image.jpg, ballot_image2.jpg
//          and the alignment dialog's: /home/root/AlignTestFirst.bmp,
//          AlignTestSecond.bmp, their two "Label" files, test_10inch.png
//        testpictures --cut-test <file.png>   the endurance test picture
//          (the panel's resource ":/resimg/cut_test_img.png")
//        testpictures --align-ui <file.jpg>   the alignment dialog's map of
//          its six values (the panel's resource ":/img/ui_1000.jpg")
// All are drawn in code at 300 dpi within the print width; the same bytes
// every run. Exit status: 0 written, 1 bad arguments or a failed write.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "align_pattern.h"

namespace {

constexpr int WIDTH = 1200;   // 101.6 mm at 300 dpi

void Frame(QPainter& p, const QRect& r)
{
    p.setPen(QPen(Qt::black, 6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(3, 3, -3, -3));
}

// Colour bars with a scale of greys: every ink and their mixtures.
QImage CutTest()
{
    QImage img(WIDTH, 300, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor bars[] = {Qt::cyan, Qt::magenta, Qt::yellow, Qt::black, Qt::red, Qt::green, Qt::blue, Qt::gray};
    const int w = WIDTH / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * w, 0, w, 300, bars[i]);
    for (int i = 0; i < 16; ++i)
        p.fillRect(i * WIDTH / 16, 240, WIDTH / 16, 60, QColor::fromHsv(0, 0, i * 17));
    Frame(p, img.rect());
    return img;
}

// The head check: nozzle ladders of each ink around a white middle for the
// serial number.
QImage Head()
{
    QImage img(WIDTH, 240, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor inks[] = {Qt::cyan, Qt::magenta, Qt::yellow};
    for (int k = 0; k < 3; ++k) {
        for (int x = 0; x < WIDTH; x += 8)
            p.fillRect(x + 2 * k, 10 + k * 20, 2, 16, inks[k]);
        for (int x = 0; x < WIDTH; x += 8)
            p.fillRect(x + 2 * k, 170 + k * 20, 2, 16, inks[k]);
    }
    Frame(p, img.rect());
    return img;
}

QImage Gradients()
{
    QImage img(WIDTH, 360, QImage::Format_RGB888);
    QPainter p(&img);
    const QColor ends[] = {Qt::cyan, Qt::magenta, Qt::yellow, Qt::black};
    for (int i = 0; i < 4; ++i) {
        QLinearGradient g(0, 0, WIDTH, 0);
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, ends[i]);
        p.fillRect(0, i * 90, WIDTH, 90, g);
    }
    Frame(p, img.rect());
    return img;
}

QImage Lines()
{
    QImage img(WIDTH, 360, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 1; i <= 6; ++i) {
        p.setPen(QPen(Qt::black, i));
        p.drawLine(20, i * 50, WIDTH - 20, i * 50 + 20);
        p.setPen(QPen(Qt::red, i));
        p.drawLine(i * 180, 20, i * 180 - 60, 340);
    }
    Frame(p, img.rect());
    return img;
}

QImage Checks()
{
    QImage img(WIDTH, 360, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < 360; y += 30)
        for (int x = (y / 30 % 2) * 30; x < WIDTH; x += 60)
            p.fillRect(x, y, 30, 30, QColor::fromHsv((x * 360 / WIDTH) % 360, 255, 220));
    Frame(p, img.rect());
    return img;
}

// A ballot: a title bar, candidate boxes and marks.
QImage Ballot(int candidates)
{
    QImage img(WIDTH, 120 + candidates * 100, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, WIDTH, 90, QColor(31, 47, 70));
    for (int i = 0; i < candidates; ++i) {
        const int y = 110 + i * 100;
        p.setPen(QPen(Qt::black, 4));
        p.drawRect(40, y, WIDTH - 80, 80);
        p.fillRect(60, y + 15, 50, 50, QColor::fromHsv(i * 60, 200, 220));
        p.drawEllipse(WIDTH - 160, y + 10, 60, 60);
    }
    Frame(p, img.rect());
    return img;
}

// Ten inches of paper: a frame, a ruler down both edges (a tick every 5 mm,
// a long one every 25.4 mm) and an empty middle for the serial number that
// the dialog writes on it.
QImage TenInch()
{
    constexpr int HEIGHT = 3000;   // 10 inches at 300 dpi
    QImage img(WIDTH, HEIGHT, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int mm = 0; mm * 300 / 25.4 < HEIGHT; mm += 5) {
        const int y = static_cast<int>(mm * 300 / 25.4);
        const int len = mm % 25 == 0 ? 80 : 30;
        p.fillRect(0, y, len, 3, Qt::black);
        p.fillRect(WIDTH - len, y, len, 3, Qt::black);
    }
    for (int inch = 0; inch <= 10; ++inch) {
        const int y = std::min(inch * 300, HEIGHT - 4);
        p.fillRect(120, y, WIDTH - 240, 4, inch % 2 == 0 ? Qt::cyan : Qt::magenta);
    }
    Frame(p, img.rect());
    return img;
}

// The alignment dialog's map: a page on the paper path with the six values
// it sets, so the user sees which way each one moves the print.
QImage AlignmentMap()
{
    QImage img(440, 400, QImage::Format_RGB888);
    img.fill(QColor(236, 239, 243));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect paper(120, 20, 200, 360);
    p.fillRect(paper, Qt::white);
    p.setPen(QPen(QColor(176, 184, 196), 2));
    p.drawRect(paper);
    const QRect print(150, 90, 140, 180);
    p.fillRect(print, QColor(198, 222, 246));
    p.setPen(QPen(QColor(31, 47, 70), 2));
    p.drawRect(print);
    p.setPen(QPen(Qt::red, 2, Qt::DashLine));
    p.drawLine(100, 330, 340, 330);   // the cut
    p.setPen(QPen(Qt::darkGreen, 2, Qt::DashLine));
    p.drawLine(100, 60, 340, 60);     // the load position
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(31, 47, 70));
    p.drawText(QRect(150, 90, 140, 180), Qt::AlignCenter, QStringLiteral("PRINT"));
    p.drawText(QRect(0, 45, 118, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Load"));
    p.drawText(QRect(0, 315, 118, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Cut"));
    p.drawText(QRect(0, 75, 118, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Start"));
    p.drawText(QRect(0, 165, 118, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Left"));
    p.drawText(QRect(322, 165, 118, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Right"));
    p.drawText(QRect(322, 250, 118, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Feed\nper swath"));
    p.setPen(QPen(QColor(31, 47, 70), 2));
    p.drawLine(220, 60, 220, 90);     // start below the load line
    p.drawLine(120, 180, 150, 180);   // left offset
    p.drawLine(290, 180, 320, 180);   // right offset
    for (int y = 90; y <= 270; y += 30)
        p.drawLine(292, y, 300, y);   // the swaths
    return img;
}

bool Save(const QImage& img, const QString& file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!img.save(file)) {
        std::fprintf(stderr, "testpictures: can not write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--cut-test"))
        return Save(CutTest(), args.at(1)) ? 0 : 1;
    if (args.size() == 2 && args.at(0) == QLatin1String("--align-ui"))
        return Save(AlignmentMap(), args.at(1)) ? 0 : 1;
    if (args.size() != 1 || args.at(0).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: testpictures <root> | --cut-test <file.png> | --align-ui <file.jpg>\n");
        return 1;
    }
    const QString home = args.at(0) + QStringLiteral("/home/root/");
    bool ok = Save(Head(), home + QStringLiteral("test_head.bmp"));
    ok = Save(Gradients(), home + QStringLiteral("test_image1.jpg")) && ok;
    ok = Save(Lines(), home + QStringLiteral("test_image2.jpg")) && ok;
    ok = Save(Checks(), home + QStringLiteral("test_image3.jpg")) && ok;
    ok = Save(Ballot(3), home + QStringLiteral("download/ballot_image.jpg")) && ok;
    ok = Save(Ballot(4), home + QStringLiteral("download/ballot_image2.jpg")) && ok;
    ok = WriteAlignPatterns(home) && ok;
    ok = Save(TenInch(), home + QStringLiteral("test_10inch.png")) && ok;
    return ok ? 0 : 1;
}
