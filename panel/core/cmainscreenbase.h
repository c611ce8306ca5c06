// cmainscreenbase.h - what every main screen of the panel owns.
//
// The main screen that runs (the standard Widget, the Ukt screen, the ballot
// screen, the classic screen of the older build) creates the printer link,
// owns the TCP connection to the print server at 127.0.0.1:9999, the lock
// around writes to it and a copy of the last status reply it has shown. This
// class holds that once for all of them; a screen derives from its Qt base
// class first and from this one second.
//
// Everything here runs in the GUI thread. The connection is made once and is
// never reopened after the print server closes it.
#ifndef TAVOLIN_CMAINSCREENBASE_H
#define TAVOLIN_CMAINSCREENBASE_H

#include <QMutex>
#include <QTcpSocket>

#include "ctavoprinter.h"

constexpr quint16 PRINT_SERVER_PORT = 9999;
extern const char* const kPrintServerHost;   // "127.0.0.1"

// Printer state byte of a ready printer.
constexpr int PRINTER_STATE_READY = 1;

class CMainScreenBase
{
public:
    virtual ~CMainScreenBase();

    // Writes one frame or raw data block: under the write lock, flushed and
    // waited for up to 3000 ms. Dropped with a log line while the socket is
    // not open.
    void SendDataToPrinter(const char* data, int len);

    // Printer state byte of the status copy; 0 (not ready) until the first
    // status reply has been shown.
    int PrinterState() const { return m_StatusBody.PrinterState; }

    _GetStatus2Body_ m_StatusBody = {};   // the last status reply shown
    QTcpSocket m_Socket;                  // to the print server
    QMutex m_WriteMutex;                  // held around every socket write
    int m_bConnected = 0;                 // 1 between connected() and disconnected()

protected:
    CMainScreenBase();

    // Creates the printer link with `screen` as its parent, keeps it in
    // g_PtrCtrl, installs `writer` as its write callback and starts its
    // thread. The screen connects sig_CallEvent to its own slot.
    CTavoPrinter* CreatePrinterLink(QObject* screen, PrinterWriteCB writer);

    // Wires the socket to this screen and connects to the print server.
    void ConnectPrintServer(QObject* screen);

    // The connection is up (m_bConnected is already 1): first requests.
    virtual void OnPrintServerConnected() {}

    // What the socket's connected(), readyRead(), disconnected() and error()
    // signals run in the screen's thread.
    void slot_ConnectServer();
    void slot_readMessage();
    void slot_connectionClosedByServer();
    void slot_error();
};

#endif  // TAVOLIN_CMAINSCREENBASE_H
