// The Code 128 encoder: symbol values for the code-set cases, the check
// symbol, the limits, characters code B cannot hold, and the widths' sum;
// the barcode item drawn and read back by zbarimg, its module rounding, and
// an item with nothing to encode.
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QtMath>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "code128.h"
#include "code128item.h"

namespace {

// The widths read back as symbol values: six modules a symbol, seven for
// the stop symbol at the end. -1 for a pattern that is no symbol.
QList<int> SymbolValues(const QList<quint8>& widths)
{
    // The groups are six widths each, except a final group of exactly seven. Each pattern is
    // matched against every symbolCode from 0 to STOP, and a pattern with no match stays -1.
    QList<int> values;
    int i = 0;
    while (i < widths.size()) {
        // Seven is chosen only when exactly seven widths remain. The inner bound stops at the end
        // of the list, so a malformed list gives -1 entries instead of reading past it.
        const int length = widths.size() - i == 7 ? 7 : 6;
        QString pattern;
        for (int k = 0; k < length && i + k < widths.size(); ++k)
            pattern += QString::number(widths.at(i + k));
        int value = -1;
        for (int v = 0; v <= Code128::STOP; ++v) {
            if (Code128::symbolCode(static_cast<unsigned char>(v)) == pattern)
                value = v;
        }
        values << value;
        i += length;
    }
    return values;
}

TEST(Code128, SymbolValuesForTheCodeSetCases)
{
    struct Case {
        QString text;
        QList<int> values;   // start ... check, stop
        const char* desc;
    };
    // The check is (start + sum of position × value) mod 103. For "123" in code B: 104 + 17 + 36 +
    // 57 = 214, and 214 mod 103 = 8. Every non-ASCII character becomes value 0, so "١٢٣٤" gives
    // 104 mod 103 = 1.
    const Case cases[] = {
        {QStringLiteral("123"), {104, 17, 18, 19, 8, 106}, "three digits: code B"},
        {QStringLiteral("1234"), {105, 12, 34, 82, 106}, "four digits: code C, check (105+12+68)%103"},
        {QStringLiteral("A1234B"), {104, 33, 99, 12, 34, 100, 34, 78, 106}, "B, switch C, switch B"},
        {QStringLiteral("12345"), {105, 12, 34, 100, 21, 54, 106}, "the odd digit in code B"},
        {QStringLiteral("AB12"), {104, 33, 34, 17, 18, 19, 106}, "a short run stays in B"},
        {QStringLiteral("\t"), {104, 0, 1, 106}, "a tab is a space"},
        {QString::fromUtf8("é"), {104, 0, 1, 106}, "a letter with an accent is a space"},
        {QString::fromUtf8("가"), {104, 0, 1, 106}, "above 255 too"},
        {QString::fromUtf8("١٢٣٤"), {104, 0, 0, 0, 0, 1, 106}, "other scripts' digits are no code C digits"},
        {QString::fromUtf8("12٣٤56"), {104, 17, 18, 0, 0, 21, 22, 85, 106}, "nor do they join an ASCII run"},
        {QStringLiteral("~ "), {104, 94, 0, 95 % 103, 106}, "the ends of code B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SymbolValues(Code128::encode(c.text)), c.values) << c.desc;
}

TEST(Code128, LengthLimits)
{
    // Empty text and 101 characters both give no widths, so 100 is the longest accepted text. That
    // is 103 symbols in code B, or 53 for 50 digit pairs plus start, check and stop.
    EXPECT_TRUE(Code128::encode(QString()).isEmpty());
    EXPECT_TRUE(Code128::encode(QString(101, QLatin1Char('A'))).isEmpty());
    EXPECT_TRUE(Code128::encode(QString(101, QLatin1Char('1'))).isEmpty());
    const QList<int> hundred = SymbolValues(Code128::encode(QString(100, QLatin1Char('A'))));
    ASSERT_EQ(hundred.size(), 103) << "start, 100 characters, check, stop";
    EXPECT_EQ(SymbolValues(Code128::encode(QString(100, QLatin1Char('7')))).size(), 53) << "50 pairs";
}

TEST(Code128, WidthsSumToElevenModulesASymbolAndThirteenForTheStop)
{
    // Every symbol below STOP spans 11 modules, STOP spans 2+3+3+1+1+1+2 = 13, and values from 107
    // up have no pattern.
    for (int v = 0; v < Code128::STOP; ++v) {
        int sum = 0;
        for (const QChar m : Code128::symbolCode(static_cast<unsigned char>(v)))
            sum += m.digitValue();
        EXPECT_EQ(sum, 11) << "symbol " << v;
    }
    EXPECT_EQ(Code128::symbolCode(Code128::STOP), "2331112");
    EXPECT_EQ(Code128::symbolCode(107), "");
    EXPECT_EQ(Code128::symbolCode(255), "");

    for (const char* text : {"1", "123", "1234", "A1234B", "Tavolin 2026", "00000000", "x1y22z333w4444"}) {
        const QList<quint8> widths = Code128::encode(QString::fromLatin1(text));
        const int symbols = SymbolValues(widths).size();
        int sum = 0;
        for (const quint8 w : widths) {
            EXPECT_GE(w, 1);
            EXPECT_LE(w, 4);
            sum += w;
        }
        // For "1234" there are 5 symbols, so 11·4 + 13 = 57 modules. Six widths per symbol plus
        // seven for stop always gives an odd count.
        EXPECT_EQ(sum, 11 * (symbols - 1) + 13) << text;
        EXPECT_EQ(widths.size() % 2, 1) << "starts and ends with a bar";
    }
}

TEST(Code128, DigitRuns)
{
    struct Case {
        const char* text;
        int start;
        int count;
    };
    // The expected counts are even. A run of five from index 0 gives 4, a lone "5" at index 4
    // gives 0, and starts at or past the end give 0.
    const Case cases[] = {{"12345", 0, 4}, {"12345", 1, 4}, {"12345", 4, 0}, {"12345", 5, 0},
                          {"12345", 9, 0}, {"A12", 0, 0},   {"A12", 1, 2},   {"", 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Code128::digitCount(QString::fromLatin1(c.text), c.start), c.count) << c.text << " @" << c.start;
}

// ---- the item ---------------------------------------------------------------------

constexpr int OFFSET = 20;

// Sums all widths of the encoded text, which gives its length in modules. The sum is 0 when
// nothing can be encoded.
int TotalModules(const QString& text)
{
    int total = 0;
    for (const quint8 w : Code128::encode(text))
        total += w;
    return total;
}

// The item on white, `module` units a module.
QImage Render(const QString& text, float module, bool highDpi = false, float height = 200)
{
    Code128Item item;
    item.setText(text);
    item.setOffset(OFFSET);
    item.setHighDPI(highDpi);
    // After the two offsets, the item has exactly `module` units for each module.
    item.setWidth(module * TotalModules(text) + 2 * OFFSET);
    item.setHeight(height);
    const QRectF bounds = item.boundingRect();
    // Whole modules may come out wider than the item.
    QImage image(qCeil(bounds.width()) + 2 * OFFSET + TotalModules(text), qCeil(bounds.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(OFFSET, 0);   // more quiet zone for the reader
    item.paint(&painter, nullptr, nullptr);
    return image;
}

bool IsDark(QRgb pixel)
{
    // Mid-gray is the threshold, so an antialiased edge pixel counts by whichever side it falls
    // on.
    return qGray(pixel) < 128;
}

// Columns of row `y` from the first dark pixel to the last (0 when none).
int DarkExtent(const QImage& image, int y)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (IsDark(image.pixel(x, y))) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

TEST(Code128Item, ZbarReadsTheDrawnBarcodes)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    ASSERT_FALSE(zbar.isEmpty()) << "zbar-tools (scripts/install-deps.sh)";
    QString everyCodeB;
    for (int c = 32; c <= 126; ++c)
        everyCodeB += QChar(c);
    QString pairs0to49, pairs50to99;
    // Zero padding makes "00".."49" 100 digits, or 50 code C pairs, and 50..99 adds the rest. With
    // every printable ASCII character, all code B and code C values appear.
    for (int v = 0; v < 50; ++v) {
        pairs0to49 += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
        pairs50to99 += QString::number(v + 50);
    }
    // Between them every symbol of both code sets.
    const QString texts[] = {QStringLiteral("A1234B"), QStringLiteral("12345"), QStringLiteral("Tavolin-2026 x"),
                             everyCodeB, pairs0to49, pairs50to99};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const QString& text : texts) {
        for (const float module : {2.0F, 3.0F}) {
            const QString file = dir.filePath(QStringLiteral("code%1.png").arg(n++));
            ASSERT_TRUE(Render(text, module).save(file));
            QProcess reader;
            reader.start(zbar, {QStringLiteral("-q"), file});
            // zbarimg -q prints "CODE-128:" followed by the text. Each image gets up to 60 s.
            ASSERT_TRUE(reader.waitForFinished(60000));
            const QString out = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
            EXPECT_EQ(out, QStringLiteral("CODE-128:") + text) << "module " << module;
        }
    }
}

TEST(Code128Item, ModuleWidthIsWholeUnlessHighDpi)
{
    const QString text = QStringLiteral("A1234B");
    const int total = TotalModules(text);
    struct Case {
        float module;     // given room per module
        bool highDpi;
        float drawn;      // module width drawn
    };
    // Without high DPI, the room per module rounds to the nearest whole unit, at least 1: 0.4→1,
    // 1.5→2, 2.49→2, 2.5→3. With high DPI the fraction is kept.
    const Case cases[] = {{0.4F, false, 1.0F}, {0.4F, true, 0.4F}, {1.5F, false, 2.0F},
                          {2.49F, false, 2.0F}, {2.5F, false, 3.0F}, {2.5F, true, 2.5F}};
    for (const Case& c : cases) {
        Code128Item item;
        item.setText(text);
        item.setOffset(OFFSET + 0.9F);   // kept whole: 20
        item.setHighDPI(c.highDpi);
        item.setWidth(c.module * total + 2 * OFFSET);
        EXPECT_NEAR(item.ModuleWidth(), c.drawn, 1e-3) << c.module << " high DPI " << c.highDpi;
    }
    // Drawn: one unit a module, from the first bar to the end of the stop.
    const QImage image = Render(text, 0.4F, false);
    // At 0.4 units the modules are drawn 1 unit wide. Since the code starts and ends with a bar,
    // row 20's dark span equals the module total.
    EXPECT_EQ(DarkExtent(image, 20), total);
}

TEST(Code128Item, NothingToEncodePaintsOnlyTheCaption)
{
    // Neither text can be encoded, so the module width is 0 and only the caption should appear.
    for (const QString& text : {QString(), QString(101, QLatin1Char('A'))}) {
        Code128Item item;
        item.setText(text);
        item.setOffset(OFFSET);
        EXPECT_EQ(item.ModuleWidth(), 0.0F);
        item.setWidth(400);
        item.setHeight(200);
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        item.paint(&painter, nullptr, nullptr);
        // The caption band is taken as the font height plus 15 units at the bottom. Rows above it
        // must be blank, and more than ten rows inside it must hold dark pixels.
        const int captionTop = 200 - painter.fontMetrics().height() - 15;
        painter.end();
        int barRows = 0;
        for (int y = 0; y < captionTop; ++y)
            barRows += DarkExtent(image, y) > 0 ? 1 : 0;
        EXPECT_EQ(barRows, 0) << "no bars";
        int captionRows = 0;
        for (int y = captionTop; y < 200; ++y)
            captionRows += DarkExtent(image, y) > 0 ? 1 : 0;
        EXPECT_GT(captionRows, 10) << "the caption";
    }
}

}  // namespace
