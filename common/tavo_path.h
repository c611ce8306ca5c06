// tavo_path.h - where a logical path of the target lies on this machine.
//
// Every path the programs keep, compare, log or send is the target's logical
// path ("/home/root/vendor.ini", "/dev/enc-pwm"). Only the call that touches
// the file system maps it: under the directory named by the environment
// variable TAVOLIN_ROOT when that is set (a development machine or a test),
// unchanged on the target, where the variable is not set.
#ifndef TAVOLIN_TAVO_PATH_H
#define TAVOLIN_TAVO_PATH_H

#include <QByteArray>
#include <QString>

namespace tavo {

// The root directory, without a trailing slash; empty on the target.
QString root();

// The file-system path of an absolute logical path. Relative paths are
// returned unchanged: they are relative to the working directory anyway.
// Under a root, ".." never climbs above the root's top.
QString path(const QString &logical);

// path() encoded for open(2), stat(2) and friends.
QByteArray nativePath(const QString &logical);

// The logical path of a file-system path that lies under the root (what a
// file dialog's model hands back); any other path is returned unchanged.
QString logical(const QString &fsPath);

}  // namespace tavo

#endif  // TAVOLIN_TAVO_PATH_H
