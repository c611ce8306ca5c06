#include "tavo_path.h"

#include <QFile>

namespace tavo {

QString root()
{
    // Read at every call: tests give each case a root of its own.
    QString dir = QString::fromLocal8Bit(qgetenv("TAVOLIN_ROOT"));
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString path(const QString &logical)
{
    if (!logical.startsWith(QLatin1Char('/')))
        return logical;
    const QString dir = root();
    if (dir.isEmpty() || dir == QLatin1String("/"))
        return logical;
    return dir + logical;
}

QByteArray nativePath(const QString &logical)
{
    return QFile::encodeName(path(logical));
}

}  // namespace tavo
