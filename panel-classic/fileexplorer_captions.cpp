// The older file dialogs keep their forms' captions ("OPEN", "CLOSE",
// "Copy To", "Delete"; "Select", "Cancel") and call the printer's storage
// "Printer" in every language.
#include "dialogdirsel.h"
#include "fileexplorer.h"

void fileexplorer::SetEditionCaptions()
{
}

QString fileexplorer::PrinterCaption()
{
    return QStringLiteral("Printer");
}

void DialogDirSel::SetEditionCaptions()
{
}

QString DialogDirSel::PrinterCaption()
{
    return QStringLiteral("Printer");
}
