// ini_value.h - one key of an INI file as the file holds it now.
#ifndef TAVOLIN_INI_VALUE_H
#define TAVOLIN_INI_VALUE_H

#include <QFile>
#include <QString>

// The value of "SECTION/KEY" in file, or a null string where the file or the
// key is missing. A test that waits for another program to write a key reads
// it here, not through QSettings: QSettings keeps what it read of a file for
// the whole process and asks the file's size and time whether it changed,
// and a file that appears between its look for the file and its look at the
// size is kept as read empty for good.
inline QString iniValue(const QString &file, const QString &key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const int slash = key.indexOf(QLatin1Char('/'));
    const QString section = slash < 0 ? QStringLiteral("General") : key.left(slash);
    const QString name = key.mid(slash + 1);
    QString current = QStringLiteral("General");
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && current == section && line.left(eq).trimmed() == name)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

#endif  // TAVOLIN_INI_VALUE_H
