#include "code128.h"

namespace {

constexpr int CHECK_MODULUS = 103;
constexpr int FIRST_CODE_B_CHAR = 32;      // the space, value 0
constexpr int CODE_B_VALUES = 95;          // 32..126
constexpr int CODE_C_MIN_RUN = 4;          // shorter digit runs cost more in code C

enum class CodeSet { None, B, C };

// Only ASCII digits can go into code C: the pair is sent as its number, and a
// digit of another script has none the reader would give back.
bool IsCodeCDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

QString Code128::symbolCode(unsigned char value)
{
    if (value > STOP)
        return QString();
    return QString::fromLatin1(symbols[value]);
}

int Code128::digitCount(const QString& text, int start)
{
    // Held in eight bits: a longer run counts modulo 256 (texts are at most
    // 100 characters).
    unsigned char count = 0;
    for (int i = start; i >= 0 && i < text.size() && IsCodeCDigit(text.at(i)); ++i)
        ++count;
    return count & ~1;
}

void Code128::addSymbolCodeInt(unsigned char value, QStringList& symbolList, int& checksum)
{
    symbolList.append(symbolCode(value));
    const int place = symbolList.size() - 1;
    checksum += place == 0 ? value : value * place;
}

void Code128::addSymbolCodeChar(char c, QStringList& symbolList, int& checksum)
{
    unsigned char value = static_cast<unsigned char>(static_cast<unsigned char>(c) - FIRST_CODE_B_CHAR);
    if (value >= CODE_B_VALUES)
        value = 0;   // not in code B: a space
    addSymbolCodeInt(value, symbolList, checksum);
}

QList<quint8> Code128::encode(const QString& text)
{
    QList<quint8> widths;
    if (text.isEmpty() || text.size() > CODE128_MAX_TEXT)
        return widths;

    QStringList symbolList;
    int checksum = 0;
    CodeSet set = CodeSet::None;
    int i = 0;
    while (i < text.size()) {
        const int digits = digitCount(text, i);
        if (digits < CODE_C_MIN_RUN) {
            if (set != CodeSet::B)
                addSymbolCodeInt(set == CodeSet::C ? SWITCH_TO_B : START_B, symbolList, checksum);
            const ushort code = text.at(i).unicode();
            addSymbolCodeChar(code > 0xFF ? '\0' : static_cast<char>(code), symbolList, checksum);
            ++i;
            set = CodeSet::B;
        } else {
            if (set != CodeSet::C)
                addSymbolCodeInt(set == CodeSet::B ? SWITCH_TO_C : START_C, symbolList, checksum);
            for (int pair = 0; pair < digits / 2; ++pair) {
                bool ok = false;
                const int number = text.mid(i, 2).toInt(&ok, 10);
                addSymbolCodeInt(static_cast<unsigned char>(ok ? number : 0), symbolList, checksum);
                i += 2;
            }
            set = CodeSet::C;
        }
    }
    addSymbolCodeInt(static_cast<unsigned char>(checksum % CHECK_MODULUS), symbolList, checksum);
    addSymbolCodeInt(STOP, symbolList, checksum);

    for (const QString& pattern : symbolList) {
        for (const QChar module : pattern)
            widths.append(static_cast<quint8>(module.digitValue()));
    }
    return widths;
}
