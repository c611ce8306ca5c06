// pdf_page_wait.h - the first page of a PDF file as a picture, rendered while
// the screen waits under a "PDF Loading..." progress dialog.
//
// The screens that print or preview PDF pages share this wait: a CPDFLoading
// worker renders page 0 at `dpi` into "/tmp/preview.jpg", the GUI thread
// polls it once a second (CPanelTime) and processes pending events of the
// kinds `flags` lets through between polls, so timers and the printer link
// go on. The wait has no time limit: a finished load is always used, and the
// bar stays full after fifty polls. Log lines carry `function` as their
// function name.
#ifndef TAVOLIN_PDF_PAGE_WAIT_H
#define TAVOLIN_PDF_PAGE_WAIT_H

#include <QEventLoop>
#include <QImage>
#include <QString>

class QWidget;

// Steps of the progress dialog: one per poll.
constexpr int PDF_WAIT_STEPS = 50;
// The poll period before CPanelTime's divisor.
constexpr int PDF_WAIT_POLL_MS = 1000;

// A null image when the loader failed (its message logged) or its picture
// could not be read.
// A page wider than `maxWidth` pixels (when above 0) is rendered at that
// width.
QImage WaitPdfFirstPage(QWidget* parent, const QString& logicalPath, int dpi, QEventLoop::ProcessEventsFlags flags,
                        const char* function, int maxWidth = 0);

#endif  // TAVOLIN_PDF_PAGE_WAIT_H
