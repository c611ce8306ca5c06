// tavo_alignpattern: writes the alignment tab's four pattern pictures into a
// folder (a root's "/home/root").
#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "align_pattern.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!WriteAlignPatterns(folder)) {
        std::fprintf(stderr, "%s: cannot write the patterns into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
