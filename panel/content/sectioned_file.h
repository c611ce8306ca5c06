// sectioned_file.h - the demo screens' plain-text data files.
//
// Two shapes share one reader. A sectioned text file (medicine records,
// visitor badges) is a list of header lines such as "[NAME]" followed by
// content lines; each content line is kept with "\r\n" after it, so a
// section shows as the lines it had. A keyed file (the price tags) holds
// sections of "KEY=value" entries.
//
// Files are opened by the name given: the demo data sit in the program's
// working directory and their relative names are not mapped under a root.
// Both read text in the locale's encoding and strip line ends.
#ifndef TAVOLIN_SECTIONED_FILE_H
#define TAVOLIN_SECTIONED_FILE_H

#include <QMap>
#include <QString>
#include <QStringList>

// Reads `path`: a line that equals one of `headers` exactly makes that
// header's section current; every other non-empty line is appended, then
// "\r\n", to the current section, which is `firstSection` before any header.
// A repeated header continues its section. Sections that got no line are
// absent from `sections`. False when the file cannot be opened (`sections`
// is then untouched).
bool ReadSectionedFile(const QString& path, const QStringList& headers, const QString& firstSection,
                       QMap<QString, QString>& sections);

// Reads the entries of `section` (the whole line, brackets included, e.g.
// "[TEST1]") from a keyed file: a line that starts with "[" and ends with "]"
// opens a section; a line with "=" in it is an entry whose key is the text
// before the first "=" and whose value is the text between the first and the
// second "=", neither trimmed. Only keys in `keys` are kept; a key that comes
// again in the section (also under a repeated header) takes its last value.
// False when the file cannot be opened (`entries` is then untouched).
bool ReadKeyedSection(const QString& path, const QString& section, const QStringList& keys,
                      QMap<QString, QString>& entries);

#endif  // TAVOLIN_SECTIONED_FILE_H
