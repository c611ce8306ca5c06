#include "tavo_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const QString dir = root();
    if (dir.isEmpty() || dir == QLatin1String("/") || logical.isEmpty())
        return logical;
    // A relative path is taken from the root's top, as the process runner
    // takes a relative program: left as it is, it would lead to wherever this
    // process was started, outside the root.
    if (!logical.startsWith(QLatin1Char('/')))
        return path(QLatin1Char('/') + logical);
    if (!logical.contains(QLatin1String("..")) && !logical.contains(QLatin1String("/./")))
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

bool isInside(const QString &logical, const QString &logicalFolder)
{
    if (!logical.startsWith(QLatin1Char('/')) || !logicalFolder.startsWith(QLatin1Char('/')))
        return false;
    const QString folder = QFileInfo(path(logicalFolder)).canonicalFilePath();
    const QString file = QFileInfo(path(logical)).canonicalFilePath();
    if (folder.isEmpty() || file.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return file.startsWith(prefix);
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
