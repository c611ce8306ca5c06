// profile_chart.cpp - the characterisation chart (see profile_chart.h).
#include "profile_chart.h"

#include <QFile>
#include <QPainter>
#include <QTextStream>

#include <cmath>

namespace printcheck {

namespace {

// At 300 dpi.
const int kWidth = 1252;
// The layout constants are in 300 dpi page pixels; ChartPage multiplies each by 2 for a 600 dpi
// page.
const int kFrame = 12;          // 1 mm
const int kMargin = 24;         // 2 mm
const int kMarginTop = 120;     // 10 mm, below the rows fewer than three passes print
const int kPitch = 60;
const int kSide = 56;
// (1252 - 2 * 24) / 60 = 20 columns, leaving 4 pixels of the width unused.
const int kColumns = (kWidth - 2 * kMargin) / kPitch;

}  // namespace

// Format lines add field names and data lines become patches, each read by those names' positions;
// any malformed data line discards every patch already read.
QVector<ChartPatch> ReadTargetFile(const QString &file, QString *why)
{
    QVector<ChartPatch> patches;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *why = QStringLiteral("cannot read ") + file;
        return patches;
    }
    QStringList fields;
    bool inFormat = false, inData = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line == QLatin1String("BEGIN_DATA_FORMAT")) {
            inFormat = true;
        } else if (line == QLatin1String("END_DATA_FORMAT")) {
            inFormat = false;
        } else if (line == QLatin1String("BEGIN_DATA")) {
            inData = true;
        } else if (line == QLatin1String("END_DATA")) {
            break;      // the first table is the patches
        } else if (inFormat) {
            fields += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        } else if (inData && !line.isEmpty()) {
            const QStringList v = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // The field positions are looked up again for each data line, so a data line before
            // any format section finds no fields and fails.
            const int id = fields.indexOf(QStringLiteral("SAMPLE_ID"));
            const int r = fields.indexOf(QStringLiteral("RGB_R")), g = fields.indexOf(QStringLiteral("RGB_G")),
                      b = fields.indexOf(QStringLiteral("RGB_B"));
            // A row whose value count differs from the field count aborts the whole read rather
            // than skipping that row.
            if (id < 0 || r < 0 || g < 0 || b < 0 || v.size() != fields.size()) {
                *why = QStringLiteral("no SAMPLE_ID and RGB fields in ") + file;
                return QVector<ChartPatch>();
            }
            ChartPatch p;
            p.id = v[id];
            p.rgb[0] = v[r].toDouble();
            p.rgb[1] = v[g].toDouble();
            p.rgb[2] = v[b].toDouble();
            // Clamps to 0..100 and scales to 0..255, rounding half away from zero: 50 gives 127.5,
            // then 128.
            auto byte = [](double x) { return int(std::lround(std::min(100.0, std::max(0.0, x)) * 2.55)); };
            p.colour = qRgb(byte(p.rgb[0]), byte(p.rgb[1]), byte(p.rgb[2]));
            patches.append(p);
        }
    }
    // why is set only on failure; a successful read leaves it as the caller passed it.
    if (patches.isEmpty())
        *why = QStringLiteral("no patches in ") + file;
    return patches;
}

QImage ChartPage(QVector<ChartPatch> *patches, int dpi)
{
    // Any dpi other than 600 draws at 300 dpi scale.
    const int f = dpi == 600 ? 2 : 1;
    // Rounds up to whole rows: 45 patches give (45 + 19) / 20 = 3 rows, so a page 2 * 120 + 3 * 60
    // = 420 pixels high at 300 dpi.
    const int rows = (patches->size() + kColumns - 1) / kColumns;
    const int height = (2 * kMarginTop + rows * kPitch) * f;
    QImage page(kWidth * f, height, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter p(&page);
    for (int i = 0; i < patches->size(); ++i) {
        ChartPatch &c = (*patches)[i];
        // Each patch is centred in its 60-pixel cell, (60 - 56) / 2 = 2 pixels in; patch 21
        // (column 1, row 1) starts at x 24 + 60 + 2 = 86 and y 120 + 60 + 2 = 182.
        c.rect = QRect((kMargin + (i % kColumns) * kPitch + (kPitch - kSide) / 2) * f,
                       (kMarginTop + (i / kColumns) * kPitch + (kPitch - kSide) / 2) * f, kSide * f, kSide * f);
        p.fillRect(c.rect, QColor(c.colour));
    }
    // The frame's lines run between inclusive corner points, so each is one pixel wide, kFrame
    // pixels in from the page's edges.
    const int inset = kFrame * f, right = page.width() - 1 - inset, bottom = height - 1 - inset;
    p.fillRect(QRect(QPoint(inset, inset), QPoint(right, inset)), Qt::black);
    p.fillRect(QRect(QPoint(inset, bottom), QPoint(right, bottom)), Qt::black);
    p.fillRect(QRect(QPoint(inset, inset), QPoint(inset, bottom)), Qt::black);
    p.fillRect(QRect(QPoint(right, inset), QPoint(right, bottom)), Qt::black);
    return page;
}

// The outputs are cleared only after the page is placed; when a patch lies off the piece, labs and
// linear keep the patches measured before it.
bool MeasureChart(const QImage &piece, const QImage &page, int pageDpi, const QVector<ChartPatch> &patches,
                  const QString &logFile, QVector<Lab> *labs, QString *why, QVector<std::array<double, 3>> *linear)
{
    Report where;
    if (!PlaceChart(piece, page, pageDpi, logFile, &where, why))
        return false;
    labs->clear();
    if (linear)
        linear->clear();
    // The piece is converted once here, and every patch's MeasureArea call reads this RGB32 copy.
    const QImage rgb = piece.convertToFormat(QImage::Format_RGB32);
    for (const ChartPatch &c : patches) {
        std::array<double, 3> mean;
        if (!MeasureArea(rgb, where, c.rect, mean.data())) {
            *why = QStringLiteral("patch %1 lies off the piece").arg(c.id);
            return false;
        }
        labs->append(LinearToLab(mean.data()));
        if (linear)
            linear->append(mean);
    }
    return true;
}

bool WriteMeasurementFile(const QString &file, const QVector<ChartPatch> &patches, const QVector<Lab> &labs)
{
    QFile f(file);
    // A size mismatch returns before the file is opened, so an existing file is left untruncated.
    if (patches.size() != labs.size() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream t(&f);
    t.setRealNumberNotation(QTextStream::FixedNotation);
    t << "CTI3\n\n"
      << "DESCRIPTOR \"Tavolin characterisation chart, measured by printcheck\"\n"
      << "ORIGINATOR \"Tavolin printcheck\"\n"
      << "DEVICE_CLASS \"OUTPUT\"\n"
      << "COLOR_REP \"RGB_LAB\"\n\n"
      << "NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\n"
      << "END_DATA_FORMAT\n\n"
      << "NUMBER_OF_SETS " << patches.size() << "\nBEGIN_DATA\n";
    for (int i = 0; i < patches.size(); ++i) {
        const ChartPatch &c = patches[i];
        // Device values get four decimals and Lab three, in fixed notation, set again for each row
        // because both share one stream.
        t.setRealNumberPrecision(4);
        t << c.id << " " << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2] << " ";
        t.setRealNumberPrecision(3);
        t << labs[i].L << " " << labs[i].a << " " << labs[i].b << "\n";
    }
    t << "END_DATA\n";
    t.flush();
    // Success is judged by the device's error state after the flush; the file closes when f goes
    // out of scope.
    return f.error() == QFileDevice::NoError;
}

}  // namespace printcheck
