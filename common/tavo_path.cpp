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

namespace {

// A relative name is the program's working folder's (the panels keep their
// demo data there); under a root it never climbs out of that folder, as an
// absolute path never climbs out of the root.
QString relativePath(const QString &logical)
{
    if (!logical.contains(QLatin1String("..")))
        return logical;
    QString clean = QDir::cleanPath(logical);
    while (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        clean.remove(0, 3);
    return clean.isEmpty() ? QStringLiteral(".") : clean;
}

}  // namespace

QString path(const QString &logical)
{
    const QString dir = root();
    if (dir.isEmpty() || dir == QLatin1String("/"))
        return logical;
    if (!logical.startsWith(QLatin1Char('/')))
        return relativePath(logical);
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
