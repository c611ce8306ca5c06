// ctrl_printer.h - TavolinApp's printer link and its status panel frame.
//
// One TCP connection to the print server's panel port, made once at
// construction and never again by itself. Every frame, in both directions:
//
//   0x55AA (u16) | length (s32) | command (u8) | n parameter bytes |
//   check byte (u8, XOR of command and parameters) | 0x00FF (u16)
//
// with the header and trailer big-endian and length = n + 4. Requests are
// fire-and-forget; the only reply the link keeps is the status reply
// (command 1), whose record is described in panel_status.h.
//
// Limitations: printcored does not speak this frame. It waits for a frame of
// its own and never answers, so against it the link connects, sends its
// information request and keeps its start values.
#ifndef TAVOLIN_STATUSPANEL_CTRL_PRINTER_H
#define TAVOLIN_STATUSPANEL_CTRL_PRINTER_H

#include "panel_status.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QTcpSocket>

// Frame constants.
constexpr quint16 CTRL_FRAME_STX = 0x55AA;
constexpr quint16 CTRL_FRAME_ETX = 0x00FF;
constexpr int CTRL_FRAME_HEADER = 6;      // start word and length field
constexpr int CTRL_FRAME_OVERHEAD = 4;    // command, check byte, end word
// Length fields outside these bounds cannot be a frame of ours: below, no
// room for command, check byte and end word; above, no reply is that long
// (the long status form needs 204), and waiting for the bytes would stall
// every later reply.
constexpr qint32 CTRL_FRAME_MIN_LENGTH = CTRL_FRAME_OVERHEAD;
constexpr qint32 CTRL_FRAME_MAX_LENGTH = 4096;
constexpr int CTRL_WRITE_WAIT_MS = 3000;

extern const char* const CTRL_PRINTER_HOST;   // "127.0.0.1"
constexpr quint16 CTRL_PRINTER_PORT = 9999;

class CCtrlPrinter : public QObject
{
    Q_OBJECT
public:
    explicit CCtrlPrinter(QObject* parent = nullptr);
    ~CCtrlPrinter() override;

    void connectPrinterServer();
    unsigned char bConnectedServer() const { return m_bConnected; }

    // Whether a status reply has come: until then the status is not the printer's.
    bool hasAnswered() const { return m_bAnswered; }
    int get_printer_status() const { return m_iPrinterStatus; }
    int get_ink_status() const { return m_iInkStatus; }
    int get_paper_status() const { return m_iPaperStatus; }
    unsigned int get_ink_drop_cnt(int type) const;
    unsigned char get_media_width() const { return m_Status.MediaWidth; }
    // The whole status image, for whoever needs more than the getters give.
    const _PanelStatusImage_& statusImage() const { return m_Status; }
    // The receive handler's stage (0: looking for a start word).
    int receiveStage() const { return m_iStage; }

    unsigned char get_Quality() const { return m_ucQuality; }
    void set_Quality(unsigned char quality) { m_ucQuality = quality; }
    unsigned char get_PaperType() const { return m_ucPaperType; }
    void set_PaperType(unsigned char type) { m_ucPaperType = type; }
    unsigned char get_PaperMaterial() const { return m_ucPaperMaterial; }
    void set_PaperMaterial(unsigned char material) { m_ucPaperMaterial = material; }
    int get_CutOption() const { return m_iCutOption; }
    void set_CutOption(int option) { m_iCutOption = option; }
    unsigned char get_optLayout() const { return m_ucLayout; }
    void set_optLayout(unsigned char layout) { m_ucLayout = layout; }

    void putImage(unsigned char* data, int width, int height, int length, unsigned char copies,
                  unsigned char position);
    void ImagePrinter(unsigned char* data, int width, int height, int length);
    void ForwardPaper();
    void ForwardPaper_Swath();
    void BackwardPaper();
    void EjectPaper();
    void CutPaper();
    void SpitTest();
    void ChangeInk();
    void CapInk();
    void DoSvc();
    void ImagePrinterSingle(unsigned char param);
    void ImagePrinterMulti(unsigned char param, unsigned short value);
    void deletePrintImage();
    void cmdFhuTest();
    void cmdPruTest();
    void cmdPrintStop();
    void close_server();

    // XOR of the n bytes of frame from the command byte on; 0 when n <= 0.
    static unsigned char makeParity(QByteArray* frame, int n);
    // XOR of n bytes; 0 when n <= 0.
    static unsigned char checkParity(char* bytes, int n);

signals:
    void getInfo();
    // The first status reply of the connection has come.
    void answered();
    void setSetting();

public slots:
    void onConnectServer();
    void connectionClosedByServer();
    void error();
    void readMessage();
    void getPrinterInfo();
    void cmdSetPrintSetting();

private:
    // A frame with its header: the command byte and the length field are set
    // by sendFrame from the parameter bytes.
    void sendFrame(quint8 command, const QByteArray& params);
    void sendByteCommand(quint8 command, quint8 param);
    bool takeStatus();
    void logProtocolError(const QByteArray& block, quint8 parity, quint8 check, quint16 etx) const;

    QTcpSocket m_Socket;
    unsigned char m_bConnected = 0;
    int m_iStage = 0;
    qint32 m_iBlockLength = 0;
    _PanelStatusImage_ m_Status{};
    _PanelStatusShort_ m_Short{};
    bool m_bAnswered = false;
    int m_iPrinterStatus = 0;
    int m_iInkStatus = 0;
    int m_iPaperStatus = 0;
    unsigned char m_ucQuality = 1;
    unsigned char m_ucPaperType = 0;
    unsigned char m_ucPaperMaterial = 1;
    // Sent with every settings request; nothing sets them, so they stay 0.
    unsigned char m_ucSetting3 = 0;
    unsigned char m_ucSetting4 = 0;
    int m_iCutOption = 1;
    unsigned char m_ucLayout = 0;
    // The reply being handled between stages 2 and 4: command and parameters.
    QByteArray m_Block;
    quint8 m_ucCommand = 0;
    int m_iParamCount = 0;
};

extern CCtrlPrinter* thePrinter;

#endif  // TAVOLIN_STATUSPANEL_CTRL_PRINTER_H
