#include "status_path.h"

#include <QDir>

QString statusPanelPath(const QString& logical)
{
    const QString root = QString::fromLocal8Bit(qgetenv("TAVOLIN_ROOT"));
    if (root.isEmpty() || !logical.startsWith(QLatin1Char('/')))
        return logical;
    // Our paths are constants; cleaning keeps even a stray ".." inside the root.
    QString clean = QDir::cleanPath(logical);
    while (clean.startsWith(QLatin1String("/..")))
        clean.remove(0, 3);
    return QDir::cleanPath(root + QLatin1Char('/') + clean);
}
