#include "setqadialog.h"

#include <QFile>

#include "cplaceholderscreen.h"
#include "printer_info.h"
#include "tavo_path.h"

setQaDialog::setQaDialog(QWidget* parent) : QDialog(parent), m_QaBlock(QA_BLOCK_SIZE, '\0')
{
    SetUpPlaceholderScreen(*this, QStringLiteral("QA Parameters"));
    QFile file(tavo::path(QString::fromLatin1(QA_FILE_PATH)));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("[RIR][WARN]%s: can not open %s", "setQaDialog", QA_FILE_PATH);
        return;
    }
    const QByteArray bytes = file.read(QA_BLOCK_SIZE);
    m_QaBlock.replace(0, bytes.size(), bytes);
}
