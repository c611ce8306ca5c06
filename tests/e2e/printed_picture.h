// printed_picture.h - a picture file sent as a host sends it, to be
// measured on the piece it printed (piece_measure.h), and the corpus
// table's line for it.
//
// TAVOLIN_PAGESEND, when set, names the page sender the rig runs (another
// build's, for the figures of an earlier sender over this printer).
#pragma once

#include "piece_measure.h"
#include "printer_rig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace printed {

inline CPrinterRig::Options RigOptions()
{
    CPrinterRig::Options options;     // our profiles, lcms_mode 3, as demo.sh provisions
    if (const char *sender = std::getenv("TAVOLIN_PAGESEND"); sender && *sender)
        options.programs.pagesend = sender;
    return options;
}

// What became of one file: pagesend's exit status, its time (to the piece's
// announcement when it printed, else to pagesend's end) and the piece.
struct Sent {
    int status = -1;
    double seconds = 0;
    std::string piece;          // empty: nothing printed
    std::string err;            // pagesend's errors
};

// Writes bytes to the rig's root as name and sends them to port 9100; when
// pagesend says queued, waits for the piece. `next` counts the pieces seen.
inline Sent Send(CPrinterRig &rig, const std::string &name, const QByteArray &bytes, size_t *next)
{
    Sent sent;
    rig.writeFile("/" + name, bytes.toStdString());
    QElapsedTimer clock;
    clock.start();
    sent.status = rig.sendPage({rig.file("/" + name), "--timeout", "120"});
    sent.err = rig.readFile("/pagesend.err");
    if (sent.status == 0 && rig.waitForPieces(*next + 1)) {
        sent.piece = rig.pieces()[*next];
        ++*next;
    }
    sent.seconds = double(clock.elapsed()) / 1000.0;
    return sent;
}

// A piece's picture as 32-bit RGB; null when it cannot be read.
inline QImage Piece(const Sent &sent)
{
    return QImage(QString::fromStdString(sent.piece)).convertToFormat(QImage::Format_RGB32);
}

// One line of the corpus table: path, file kind, file, what became of it,
// its time, and the piece's figure.
inline void PrintCase(const char *path, const char *kind, const std::string &file, const Sent &sent,
                      const std::string &figure)
{
    const std::string result = sent.status == 0 ? (sent.piece.empty() ? "queued, no piece" : "printed")
                                                : "refused (exit " + std::to_string(sent.status) + ")";
    std::printf("corpus: %-5s %-34s %-26s %-18s %6.1f s  %s\n", path, kind, file.c_str(), result.c_str(),
                sent.seconds, figure.c_str());
    std::fflush(stdout);
}

}  // namespace printed
