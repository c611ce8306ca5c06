/*
 * Fills the status labels once, in the constructor, from the interface, its first address entry
 * and a route dump, and the dialog never refreshes them. DefaultGateway opens a netlink route
 * socket and sends the dump request. DefaultGatewayFrom reads the reply into an aligned buffer and
 * walks its routes for a default route. The resolver file's first two lines are only printed to
 * standard error.
 */
#include "wifistatusdialog.h"

#include <sys/socket.h>
#include <unistd.h>
#include <linux/netlink.h>

#include <QFile>
#include <QNetworkInterface>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstring>

#include "route_dump.h"
#include "tavo_path.h"
#include "ui_wifistatusdialog.h"

namespace {

// The second blank-separated word of a resolver line, or `fallback` when the
// line has only one.
QString SecondWord(const QString& line, const QString& fallback)
{
    const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    return parts.size() > 1 ? parts.at(1) : fallback;
}

}  // namespace

wifistatusdialog::wifistatusdialog(QString ifname, QString essid, int status, QWidget* parent)
    : QDialog(parent), ui(new Ui::wifistatusdialog), m_strIfname(ifname), m_strEssid(essid), m_iStatus(status)
{
    ui->setupUi(this);
    setModal(true);
    if (m_strIfname.isEmpty())
        m_strIfname = QStringLiteral("wlan0");
    // Any non-zero status counts as on.
    ui->ifnamelabel->setText(m_iStatus != 0 ? QStringLiteral("interface : %1 status : on").arg(m_strIfname)
                                            : QStringLiteral("interface : %1 status : down").arg(m_strIfname));
    ui->essidlabel->setText(QStringLiteral("essid : %1").arg(m_strEssid));

    const QNetworkInterface interface = QNetworkInterface::interfaceFromName(m_strIfname);
    ui->maclabel->setText(QStringLiteral("mac addr : %1").arg(interface.hardwareAddress()));
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    // With no address entry, the IP, mask and gateway labels keep the form's text and the resolver
    // file is never read.
    if (entries.isEmpty())
        return;
    // Only the first entry is used, whichever address family it has.
    ui->ipaddrlabel->setText(QStringLiteral("ip addr : %1").arg(entries.first().ip().toString()));
    ui->subnetlabel->setText(QStringLiteral("subnet mask : %1").arg(entries.first().netmask().toString()));
    ui->gwlabel->setText(QStringLiteral("gateway : %1").arg(DefaultGateway()));

    // The fallback, written with commas, is what goes to standard error when a line has no second
    // word.
    QString dns1 = QStringLiteral("0,0,0,0");
    QString dns2 = QStringLiteral("0,0,0,0");
    QFile resolver(tavo::path(QStringLiteral("/etc/resolv.conf")));
    if (resolver.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&resolver);
        // At end of file readLine gives an empty string, which has no second word, so a short file
        // keeps the fallback.
        dns1 = SecondWord(in.readLine(), dns1);
        dns2 = SecondWord(in.readLine(), dns2);
    }
    std::fprintf(stderr, "dns1 = %s\r\n", dns1.toLocal8Bit().constData());
    std::fprintf(stderr, "dns2 = %s\r\n", dns2.toLocal8Bit().constData());
}

wifistatusdialog::~wifistatusdialog()
{
    delete ui;
}

void wifistatusdialog::on_btClose_clicked()
{
    close();
}

QString wifistatusdialog::DefaultGateway()
{
    const int sockFd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_ROUTE);
    if (sockFd < 0)
        return QString();
    // This buffer serves only the request; the reply is read into DefaultGatewayFrom's own buffer.
    char buffer[ROUTE_BUFFER_SIZE];
    QString gateway;
    // The request and the read both pass getpid(). Without a sent request the gateway stays empty.
    if (SendRouteRequest(sockFd, buffer, getpid()))
        gateway = DefaultGatewayFrom(sockFd);
    ::close(sockFd);
    return gateway;
}

QString wifistatusdialog::DefaultGatewayFrom(int sockFd)
{
    // Aligned for nlmsghdr because the buffer is read as netlink messages; zeroed so that the
    // bytes past the reply hold nothing.
    alignas(nlmsghdr) char buffer[ROUTE_BUFFER_SIZE];
    std::memset(buffer, 0, sizeof buffer);
    // A negative length from the read means no dump, and the gateway is empty.
    const int len = readNlSock(sockFd, buffer, 0, getpid());
    if (len < 0)
        return QString();
    QString gateway;
    WalkRoutes(buffer, len, [&gateway](const route_info& route) {
        char destination[INET_ADDRSTRLEN];
        char via[INET_ADDRSTRLEN];
        AddressText(route.dstAddr, destination, sizeof destination);
        AddressText(route.gateWay, via, sizeof via);
        if (std::strcmp(destination, "0.0.0.0") == 0 && std::strcmp(via, "0.0.0.0") != 0) {
            gateway = QString::fromLatin1(via);
            return false;
        }
        return true;
    });
    return gateway;
}
