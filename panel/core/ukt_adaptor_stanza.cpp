#include "ukt_adaptor_stanza.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

#include "tavo_path.h"

namespace {

const char kInterfacesFile[] = "/etc/network/interfaces";

}  // namespace

UktStanza FindAdaptorStanza(const QString& adaptor, const char* function)
{
    UktStanza found;
    QFile file(tavo::path(QString::fromLatin1(kInterfacesFile)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("[APP][ERROR]%s: Failed to open file!", function);
        return found;
    }
    found.kind = UKT_STANZA_MISSING;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty()) {
            qDebug() << "length is " << line.length();
            continue;
        }
        if (line.contains(QLatin1Char('#'))) {
            qDebug() << "containts # " << line;
            continue;
        }
        if (!line.contains(adaptor) || !line.contains(QLatin1String("iface"))) {
            qDebug() << "skip " << line;
            continue;
        }
        qInfo("[APP][INFO]%s:  Start Parsing %s", function, qPrintable(adaptor));
        found.line = line;
        if (line.contains(QLatin1String("static")))
            found.kind = UKT_STANZA_STATIC;
        else if (line.contains(QLatin1String("dhcp")))
            found.kind = UKT_STANZA_DHCP;
        else
            found.kind = UKT_STANZA_UNKNOWN;
        return found;
    }
    return found;
}
