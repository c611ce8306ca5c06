// code128.h - Code 128 bar and space widths for a text.
//
// Code sets B and C only: a run of four or more ASCII digits (rounded down to
// an even count) goes into code C two digits per symbol, everything else into
// code B one character per symbol. A character code B cannot hold (outside
// 32..126, including digits of other scripts) is sent as a space, so the
// barcode always scans; it never carries a character it did not get.
//
// Limits: at most 100 characters; no code A, no FNC characters.
#ifndef TAVOLIN_CODE128_H
#define TAVOLIN_CODE128_H

#include <QList>
#include <QString>
#include <QStringList>

// Longest text that is encoded; a longer one gives no barcode.
constexpr int CODE128_MAX_TEXT = 100;

class Code128
{
public:
    // Symbol values of the code sets' control symbols.
    static constexpr unsigned char SWITCH_TO_C = 99;
    static constexpr unsigned char SWITCH_TO_B = 100;
    static constexpr unsigned char START_B = 104;
    static constexpr unsigned char START_C = 105;
    static constexpr unsigned char STOP = 106;
    static constexpr int SYMBOL_COUNT = 108;   // 0..106 and an empty entry

    // Module widths (1..4), bar first, alternating bar and space; empty when
    // the text is empty or longer than CODE128_MAX_TEXT.
    static QList<quint8> encode(const QString& text);

    // Pattern of symbol `value` ("212222" for 0); empty above 106.
    static QString symbolCode(unsigned char value);
    // Consecutive ASCII digits from `start`, rounded down to an even count;
    // 0 at or beyond the end.
    static int digitCount(const QString& text, int start);
    // Append one symbol's pattern and weigh its value into the checksum by its
    // place (the start symbol counts once).
    static void addSymbolCodeChar(char c, QStringList& symbols, int& checksum);
    static void addSymbolCodeInt(unsigned char value, QStringList& symbols, int& checksum);

    static const char* const symbols[SYMBOL_COUNT];
};

#endif  // TAVOLIN_CODE128_H
