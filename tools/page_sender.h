// page_sender.h - sends one page to a printer's host port (9100) as a host
// computer does.
//
// The exchange: start of document (command 7), the image print request
// (command 1: the _ImagePrintHeader_, then the RGB888 rows padded to 4
// bytes), end of document (command 8). Commands 7 and 8 are answered with the
// short status reply. The print request itself is never answered, so the
// sender asks for the job status (command 24) before and after the page: the
// printer counts the copies of every page it queues, and a page whose header
// it refuses adds nothing. The count compared is TotalJobCount -
// TotalPrintedCount + PowerTotalPageCount: the copies of the current job
// plus the pages printed before it since the power-on count began. Pages
// printed meanwhile do not move it, and neither does the printer's own reset
// of the job counters at the start of a document (it happens only once every
// counted copy is printed).
// Before the page the sender waits, asking for the status (command 0), until
// the printer says it takes another page.
//
// Limitations: what the printer does with a queued page (whether it finds a
// print buffer for it, whether it prints) is not seen on this port. A stop or
// job-counter reset from another client while the page is sent makes the
// count unreadable; the sender then reports a failure. The printer answers
// the job status after the page only once it has claimed a print buffer for
// it, which waits for the buffer whose turn it is: on a busy printer the
// time-out must cover the printing of a page.
#ifndef TAVOLIN_PAGE_SENDER_H
#define TAVOLIN_PAGE_SENDER_H

#include <QByteArray>
#include <QImage>
#include <QString>

#include "protocol.h"

// Exit status of the sender, one per kind of failure.
enum SendResult {
    SEND_OK = 0,
    SEND_BAD_INPUT = 1,     // options or image unusable
    SEND_LINK_LOST = 2,     // no connection, or the printer closed it
    SEND_TIMED_OUT = 3,     // no reply, or no progress, within the time-out
    SEND_REFUSED = 4,       // a reply the sender cannot take, or the page was not queued
};

// The header fields a user chooses; the rest follow from the image.
struct PageOptions {
    uint32_t Quality = PS_QUALITY_HIGH;     // as _Printer_Settings_::Quality
    uint32_t CutMode = PS_CUT_EVERY_PAGE;   // as _Printer_Settings_::CutOption
    uint32_t Copies = 1;
    uint32_t PaperKind = 0;                 // as _Printer_Settings_::PaperMaterial
    uint32_t MediaType = PS_MEDIA_CONTINUOUS;
    uint32_t PageGap = 0;                   // 1/10 mm
    uint32_t ScaleMode = 0;                 // 0 as is, 1 fit to width, 50..100 percent of it
};

// The header of image as a page with options.
_ImagePrintHeader_ MakePageHeader(const QImage &image, const PageOptions &options);

// The pixels as they travel: RGB888 rows, each padded with zeros to 4 bytes;
// a picture with alpha is laid over white paper first.
QByteArray PagePixels(const QImage &image);

class CPageSender
{
public:
    CPageSender(QString host, quint16 port, int timeoutMs);
    ~CPageSender();

    // Sends image as one document of one page. On failure, error() says why.
    SendResult send(const QImage &image, const PageOptions &options);
    QString error() const { return m_Error; }

private:
    SendResult connectToPrinter();
    SendResult sendBytes(const void *data, size_t size, const char *what);
    // The rows of an RGB888 page as the wire carries them, each padded to
    // ImageRowBytes with zeros.
    SendResult sendRows(const QImage &rgb);
    SendResult receiveFrame(_VorelPacketT *frame, const char *what);
    SendResult request(uint32_t command, uint32_t length, _VorelPacketT *reply);
    SendResult shortStatus(uint32_t command, _Prn_Status *status);
    SendResult waitUntilAccepting(const _Prn_Status &first);
    SendResult queuedCopies(uint32_t *count);
    SendResult fail(SendResult result, const QString &why);
    SendResult endRefusedDocument(SendResult result);

    QString m_Host;
    quint16 m_Port;
    int m_iTimeoutMs;
    int m_iSocket = -1;
    QString m_Error;
};

// A line about a status reply's error code, for people.
QString PrinterErrorText(uint32_t code);

#endif  // TAVOLIN_PAGE_SENDER_H
