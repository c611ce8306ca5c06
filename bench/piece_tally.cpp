/*
 * Reads a printed piece's ink from the log beside its picture and measures it in whole pages of a
 * reference piece. ReadPieceInk counts pass lines and takes the cyan, magenta and yellow drop
 * units. CountPages divides each ink by the reference's, keeps the smallest whole count and flags
 * leftover ink beyond the tolerance. IsOnePage asks CountPages for exactly one clean page.
 */
#include "piece_tally.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

PieceInk ReadPieceInk(const std::string &png)
{
    PieceInk ink;
    // A name without ".png" gets a default PieceInk with read false; rfind takes the last
    // occurrence, so "a.png.png" maps to "a.png.log".
    const size_t dot = png.rfind(".png");
    if (dot == std::string::npos)
        return ink;
    // A log that cannot be opened yields no lines, so the result stays unread with zero passes.
    std::ifstream log(png.substr(0, dot) + ".log");
    std::string line;
    while (std::getline(log, line)) {
        if (line.compare(0, 5, "pass ") == 0)
            ++ink.passes;
        // Only a line matching all three counts sets read, and a later matching line overwrites
        // earlier values.
        if (std::sscanf(line.c_str(), "drop units cyan %lld magenta %lld yellow %lld", &ink.cyan, &ink.magenta,
                        &ink.yellow) == 3)
            ink.read = true;
    }
    return ink;
}

PiecePages CountPages(const PieceInk &piece, const PieceInk &page)
{
    PiecePages pages;
    if (piece.cyan == 0 && piece.magenta == 0 && piece.yellow == 0) {
        pages.blank = true;
        return pages;
    }
    if (page.cyan <= 0 || page.magenta <= 0 || page.yellow <= 0) {
        pages.partial = true;
        return pages;
    }
    const long long units[3] = {piece.cyan, piece.magenta, piece.yellow};
    const long long whole[3] = {page.cyan, page.magenta, page.yellow};
    // The pages every ink has whole; what is left over beyond the tolerance
    // belongs to a page cut short.
    int count = -1;
    for (int i = 0; i < 3; ++i) {
        // The tolerance lifts a count just short of a whole, e.g. 1995 units against a page of
        // 1000 gives floor(1.995 + 0.005) = 2.
        const int n = int(std::floor(double(units[i]) / double(whole[i]) + kInkTolerance));
        count = count < 0 ? n : std::min(count, n);
    }
    pages.whole = std::max(0, count);
    for (int i = 0; i < 3; ++i) {
        const double rest = double(units[i]) - double(pages.whole) * double(whole[i]);
        // E.g. cyan 2500 against a page of 1000 with two whole pages leaves 500, above the 5-unit
        // tolerance, so partial is set.
        if (std::fabs(rest) > kInkTolerance * double(whole[i]))
            pages.partial = true;
    }
    return pages;
}

bool IsOnePage(const PieceInk &piece, const PieceInk &page)
{
    const PiecePages pages = CountPages(piece, page);
    return pages.whole == 1 && !pages.partial;
}
