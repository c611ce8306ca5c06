// The network mode file "/etc/network/vorel_network.conf": its first line is
// a list of tokens separated by single blanks; a second token "1" means that
// Wi-Fi runs as an access point.
#include "settings_app.h"

#include "tavo_path.h"

#include <QFile>
#include <QStringList>

bool GetWiFiAPMode()
{
    QFile conf(tavo::path(QStringLiteral("/etc/network/vorel_network.conf")));
    // Without a mode file the printer offers its own access point, so that
    // it can still be reached to be configured.
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text))
        return true;
    QString line = QString::fromUtf8(conf.readLine());
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.isEmpty())
        return true;
    const QStringList tokens = line.split(QLatin1Char(' '));  // empty tokens kept
    return tokens.size() > 1 && tokens.at(1) == QLatin1String("1");
}
