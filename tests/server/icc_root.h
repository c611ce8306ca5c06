// icc_root.h - a temporary root with our generated ICC profiles installed
// in "/home/root/icc/default/", as the scripts install them on a printer.
#ifndef TAVOLIN_ICC_ROOT_H
#define TAVOLIN_ICC_ROOT_H

#include "tavo_test_support.h"

#include <QDir>
#include <QFile>

#ifndef TAVOLIN_ICC_DIR
#error "TAVOLIN_ICC_DIR names the folder the build wrote the profiles to"
#endif

// Copies every generated profile into root's default ICC folder, over
// whatever a test left there.
inline void InstallIccProfiles(const CTempRoot &root)
{
    root.mkdir("/home/root/icc/default");
    root.mkdir("/home/root/icc/download");
    const QDir source(QStringLiteral(TAVOLIN_ICC_DIR));
    const QStringList files = source.entryList(QDir::Files);
    ASSERT_GE(files.size(), 23) << TAVOLIN_ICC_DIR;
    for (const QString &f : files) {
        const QString target = root.file("/home/root/icc/default/" + f);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(source.filePath(f), target)) << qPrintable(f);
    }
}

#endif  // TAVOLIN_ICC_ROOT_H
