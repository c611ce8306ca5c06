#include "tavo_path.h"

#include <QDir>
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
    if (!logical.contains(QLatin1String("..")))
        return dir + logical;
    // As at the real file system's top, ".." above "/" stays at "/": a path
    // that came from a file or the wire must not lead out of the root.
    QString clean = QDir::cleanPath(logical);
    while (clean == QLatin1String("/..") || clean.startsWith(QLatin1String("/../")))
        clean.remove(0, 3);
    if (clean.isEmpty())
        clean = QStringLiteral("/");
    return dir + clean;
}

QByteArray nativePath(const QString &logical)
{
    return QFile::encodeName(path(logical));
}

QString logical(const QString &fsPath)
{
    const QString dir = root();
    if (dir.isEmpty() || dir == QLatin1String("/"))
        return fsPath;
    if (fsPath == dir)
        return QStringLiteral("/");
    if (fsPath.startsWith(dir + QLatin1Char('/')))
        return fsPath.mid(dir.size());
    return fsPath;
}

}  // namespace tavo
