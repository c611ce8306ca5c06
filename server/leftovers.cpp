/*
 * Deletes the partial firmware archives and the parser's slot files left by an earlier run,
 * logging each removed path.
 */
#include "leftovers.h"

#include "fw_archive.h"
#include "job_parser.h"

#include <QDebug>
#include <QStringList>

void RemoveLeftovers()
{
    QStringList removed;
    fwarchive::RemovePartialArchives(&removed);
    CJobParser::RemoveSlotFiles(&removed);
    for (const QString &file : removed)
        qDebug("[RIR][INFO]%s: removed %s, left by an earlier run", __FUNCTION__, qPrintable(file));
}
