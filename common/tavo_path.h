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

// The file-system path of a logical path. Under a root an absolute path is
// mapped into it and ".." never climbs above its top; a relative name stays
// the working folder's and ".." never climbs out of that. On the target
// every path is returned unchanged. Paths that come from outside (the wire,
// the mount table) must be absolute: their readers refuse relative ones.
QString path(const QString &logical);

// path() encoded for open(2), stat(2) and friends.
QByteArray nativePath(const QString &logical);

// True when the logical path names something that exists inside the
// logical folder (not the folder itself), once ".", ".." and symbolic links
// are resolved on the file system: a name that only looks as if it lay
// there, or a link that leads out, is not inside. A relative path never is.
bool isInside(const QString &logical, const QString &logicalFolder);

// The logical path of a file-system path that lies under the root (what a
// file dialog's model hands back); any other path is returned unchanged.
QString logical(const QString &fsPath);

}  // namespace tavo

#endif  // TAVOLIN_TAVO_PATH_H
