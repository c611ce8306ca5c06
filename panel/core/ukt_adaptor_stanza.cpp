/*
 * Reports how the interfaces file configures one adapter. FindAdaptorStanza opens the file, passes
 * the stream to NextAdaptorStanzaLine to find the adapter's stanza line, then classifies that one
 * line as static, DHCP or unknown.
 */
#include "ukt_adaptor_stanza.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

#include "tavo_path.h"

namespace {

const char kInterfacesFile[] = "/etc/network/interfaces";

}  // namespace

bool NextAdaptorStanzaLine(QTextStream& in, const QString& adaptor, QString* line)
{
    while (!in.atEnd()) {
        const QString text = in.readLine().trimmed();
        if (text.isEmpty()) {
            qDebug() << "length is " << text.length();
        } else if (text.contains(QLatin1Char('#'))) {
            qDebug() << "containts # " << text;
        } else if (text.contains(adaptor) && text.contains(QLatin1String("iface"))) {
            *line = text;
            return true;
        } else {
            qDebug() << "skip " << text;
        }
    }
    return false;
}

UktStanza FindAdaptorStanza(const QString& adaptor, const char* function)
{
    UktStanza found;
    QFile file(tavo::path(QString::fromLatin1(kInterfacesFile)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("[APP][ERROR]%s: Failed to open file!", function);
        return found;
    }
    // Set only after the open succeeds, so a failed open keeps the default UKT_STANZA_NO_FILE,
    // while an opened file with no matching line returns MISSING with `line` empty.
    found.kind = UKT_STANZA_MISSING;
    QTextStream in(&file);
    if (!NextAdaptorStanzaLine(in, adaptor, &found.line))
        return found;
    qInfo("[APP][INFO]%s:  Start Parsing %s", function, qPrintable(adaptor));
    // "static" is tested before "dhcp", so a line holding both counts as static. For example,
    // "iface eth0 inet static" gives STATIC and "iface eth0 inet manual" gives UNKNOWN.
    if (found.line.contains(QLatin1String("static")))
        found.kind = UKT_STANZA_STATIC;
    else if (found.line.contains(QLatin1String("dhcp")))
        found.kind = UKT_STANZA_DHCP;
    else
        found.kind = UKT_STANZA_UNKNOWN;
    return found;
}
