// wifistatusdialog.h - the read-only status of the Wi-Fi interface: up or
// down, the associated network, its hardware, IPv4 and mask addresses and the
// default gateway, read once at construction. The first two name servers of
// the resolver file go to standard error only.
#ifndef TAVOLIN_WIFISTATUSDIALOG_H
#define TAVOLIN_WIFISTATUSDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class wifistatusdialog;
}

class wifistatusdialog : public QDialog
{
    Q_OBJECT

public:
    wifistatusdialog(QString ifname, QString essid, int status, QWidget* parent = nullptr);
    ~wifistatusdialog() override;

    // The gateway of the first default route of the main table, dotted; empty
    // without one or when the dump cannot be read.
    static QString DefaultGateway();
    // The same from a dump whose request already went out on `sockFd`.
    static QString DefaultGatewayFrom(int sockFd);

private slots:
    void on_btClose_clicked();

private:
    Ui::wifistatusdialog* ui;
    QString m_strIfname;
    QString m_strEssid;
    int m_iStatus;
};

#endif  // TAVOLIN_WIFISTATUSDIALOG_H
