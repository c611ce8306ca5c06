// testpictures - writes the pictures the factory test hub prints.
//
// Usage: testpictures <root>            the stored pictures under <root>:
//          /home/root/test_head.bmp, /home/root/test_image1.jpg .. 3.jpg,
//          /home/root/download/ballot_image.jpg, ballot_image2.jpg
//        testpictures --cut-test <file.png>   the endurance test picture
//          (the panel's resource ":/resimg/cut_test_img.png")
// All are drawn in code at 300 dpi within the print width; the same bytes
// every run. Exit status: 0 written, 1 bad arguments or a failed write.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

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
    if (args.size() != 1 || args.at(0).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: testpictures <root> | --cut-test <file.png>\n");
        return 1;
    }
    const QString home = args.at(0) + QStringLiteral("/home/root/");
    bool ok = Save(Head(), home + QStringLiteral("test_head.bmp"));
    ok = Save(Gradients(), home + QStringLiteral("test_image1.jpg")) && ok;
    ok = Save(Lines(), home + QStringLiteral("test_image2.jpg")) && ok;
    ok = Save(Checks(), home + QStringLiteral("test_image3.jpg")) && ok;
    ok = Save(Ballot(3), home + QStringLiteral("download/ballot_image.jpg")) && ok;
    ok = Save(Ballot(4), home + QStringLiteral("download/ballot_image2.jpg")) && ok;
    return ok ? 0 : 1;
}
