// The demo screens' data files: a medicine record or visitor file read by
// sections, and the price tag file read by keyed sections.
//
// Input: the file's contents (the whole input). Both readers read the same
// file: the sectioned reader with the medicine headers, the keyed reader for
// the sections "[TEST1]" and "[TEST9]" and a section name taken from the
// file's first line.
#include "fuzz_support.h"

#include "sectioned_file.h"

namespace {

CFuzzRoot *g_pRoot = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_pRoot = FuzzStartWithRoot(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_pRoot->reset({"/data"});
    CFuzzInput in(data, size);
    const QByteArray contents = in.bytes(size);
    g_pRoot->write("/data/file.txt", contents);
    const QString path = g_pRoot->file("/data/file.txt");

    QMap<QString, QString> sections;
    ReadSectionedFile(path,
                      {"[EFFECTS]", "[WARNINGS]", "[TAKE]", "[DESCRIPTION]", "[NAME]", "[MFG]", "[REFILLS]",
                       "[QTYFILLTED]"},
                      "[EFFECTS]", sections);
    const QStringList keys = {"TITLE", "SUB1", "SUB2", "SUB3", "PRICE"};
    const QString firstLine = QString::fromLocal8Bit(contents.left(contents.indexOf('\n')));
    for (const QString &section : {QStringLiteral("[TEST1]"), QStringLiteral("[TEST9]"), firstLine}) {
        QMap<QString, QString> entries;
        ReadKeyedSection(path, section, keys, entries);
    }
    return 0;
}
