/*
 * Reads the demos' line-based data files through one line loop, ForEachLine. Each reader passes it
 * a lambda that sorts the lines into a local map. That map replaces the caller's map only when the
 * file opened, so a failed open leaves the caller's map as it was.
 */
#include "sectioned_file.h"

#include <QFile>
#include <QTextStream>

namespace {

// Calls `line` for every line of the file, ends stripped; false when the
// file cannot be opened.
template <typename Fn>
bool ForEachLine(const QString& path, Fn&& line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);   // the locale's codec, as the files are written on the printer
    QString text;
    // readLineInto returns false at the end of the stream and strips the line ending, so `text`
    // never holds "\n".
    while (in.readLineInto(&text))
        line(text);
    return true;
}

}  // namespace

bool ReadSectionedFile(const QString& path, const QStringList& headers, const QString& firstSection,
                       QMap<QString, QString>& sections)
{
    QMap<QString, QString> read;
    QString current = firstSection;
    const bool opened = ForEachLine(path, [&](const QString& line) {
        if (line.isEmpty())
            return;
        if (headers.contains(line)) {
            current = line;
            return;
        }
        // operator[] creates the section on its first line. For example, lines "A" and "B" under
        // "[NAME]" give "A\r\nB\r\n".
        read[current] += line + QStringLiteral("\r\n");
    });
    if (opened)
        sections = read;
    return opened;
}

bool ReadKeyedSection(const QString& path, const QString& section, const QStringList& keys,
                      QMap<QString, QString>& entries)
{
    QMap<QString, QString> read;
    bool inSection = false;
    const bool opened = ForEachLine(path, [&](const QString& line) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Any header other than the wanted one closes the section. Entries are therefore taken
            // only between the wanted header and the next header.
            inSection = line == section;
            return;
        }
        if (!inSection || !line.contains(QLatin1Char('=')))
            return;
        // The line holds an '=', so parts[1] exists. "PRICE=1=2" splits into three parts and keeps
        // "1".
        const QStringList parts = line.split(QLatin1Char('='));
        if (keys.contains(parts[0]))
            read[parts[0]] = parts[1];
    });
    if (opened)
        entries = read;
    return opened;
}
