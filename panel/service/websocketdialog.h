// websocketdialog.h - a print client of a remote image service: a WebSocket
// connection to port 8080 of the server in its address field, a fixed access
// token, then images that arrive as JSON text frames carrying base64 chunks,
// shown and printed when the last chunk is in. No screen opens it.
#ifndef TAVOLIN_WEBSOCKETDIALOG_H
#define TAVOLIN_WEBSOCKETDIALOG_H

#include <QAbstractSocket>
#include <QDialog>
#include <QString>
#include <QTcpSocket>

#include <memory>

namespace Ui {
class WebSocketDialog;
}

class WebSocketDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 8080;
    static constexpr qint64 kImageBufferSize = 16777216;   // decoded image bytes
    static constexpr qint64 kTextBufferSize = 1048576;     // one frame's text and its NUL

    explicit WebSocketDialog(QWidget* parent = nullptr);
    ~WebSocketDialog() override;

    // Makes the buffer, whose payload of `length` (at most 125) bytes stands
    // from byte 6 on, a masked client text frame of length + 6 bytes.
    static void SetSendData(unsigned char* frame, int length);

    int frameProcess(int& imageNum, int& imageTotalNum, QString& printId, QString& imageName);
    void frameEndProcess(QString imageName);

public slots:
    void on_lineEdit_returnPressed();
    void readMessage();
    void on_btnClose_clicked();
    void onConnectServer();
    void connectionClosedByServer();
    void error();

private:
    // What the payload after the current header is for.
    enum PayloadKind { PAYLOAD_TEXT, PAYLOAD_PING, PAYLOAD_DROP };

    // Masks the payload from byte 6 on and fills the two header bytes and
    // the key: the client frame of `opcode`.
    static void MaskFrame(unsigned char* frame, unsigned char opcode, int length);
    // Parses one header; false when the socket was closed by a close frame.
    bool ReadHeader();
    void TakePayload();
    void ShowFailure(const QString& text);

    Ui::WebSocketDialog* ui;
    QTcpSocket m_Socket;
    QString m_strServer;
    std::unique_ptr<unsigned char[]> m_pImage;   // kImageBufferSize
    std::unique_ptr<unsigned char[]> m_pText;    // kTextBufferSize
    qint64 m_iImageLength = 0;
    qint64 m_iPending = 0;        // payload bytes still due for the current frame
    PayloadKind m_Kind = PAYLOAD_TEXT;
    qint64 m_iLastArrival = 0;    // CPanelTime::NowMs() of the previous arrival
};

#endif  // TAVOLIN_WEBSOCKETDIALOG_H
