/*
 * Edits the QA block file as a table of labelled items. The constructor loads up to QA_BLOCK_SIZE
 * bytes into m_QaBlock, which is zero-filled past what the file holds, and builds the table with
 * two items per row. Each label starts with its byte offset, and an item's width is the gap to the
 * next label's offset, so the label list alone fixes the layout. A cell click runs the on-screen
 * keyboard, parses the text into the buffer through StoreValue and shows the stored value again. A
 * confirmed save writes the buffer over the file's head and then sends the reload request.
 */
#include "setqadialog.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QStringList>
#include <QTableWidgetItem>

#include "caption_fit.h"
#include "ctavoprinter.h"
#include "keyboard.h"
#include "message_box.h"
#include "printer_info.h"
#include "protocol_devsub.h"
#include "record_file.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ui_setqadialog.h"

namespace {

const char kQuestion[] = "<font size = 15> Do you want to save your changes? </font>";
const char kSaveFailed[] = "<font size = 15> Failed to save QA file! </font>";

// The named items before the general bytes, and those after them.
const char* const kHeadItems[] = {
    "0: load_pos", "2: cut_pos", "4: fire1_pos", "6: fire2_pos", "8: speedPRU", "10: fhuMoveStep",
    "12: dpi_mode", "13: hi_nozzle_en", "14: lo_nozzle_en", "15: nozzle_mode", "16: adjustTSR",
    "17: firePulseWidth", "18: energyControl", "19: asicMode", "20: fhuSpeed", "22: fhuStartSpeed",
    "24: fhuAccel", "25: fhuCurrentMode", "26: fhuCurrent1", "27: fhuCurrent2", "28: fhuHoldCurrent",
    "29: fhuBackrashOffset", "30: checkRemoveErr", "31: stopHoldMode", "32: svcSpeed", "33: svcStartSpeed",
    "34: svcCurrent", "35: svcAccel", "36: svcWipeCnt", "37: svcReturn", "38: spitAmount1", "39: spitAmount2",
    "40: prepareEn", "41: preparePos", "42: prepareDelay", "43: inkPwrOn", "44: inkPwrOff", "45: mechaDisable",
    "46: cr_home_pos", "47: cr_motor_mode", "48: fhu_motor_mode", "49: svc_motor_mode", "50: cr_current",
    "51: cr_step_current", "52: qa_checksum", "54: lcms_mode", "55: seamless_mode", "56: seamless_val",
    "58: diffMode", "59: uniDirection", "60: direction_mode"};
// Offsets here step by 4, so each tail item is a 4-byte word. "184: LastItem" only marks the end:
// it gives "180: EndPos" its width of 4 and has no width itself.
const char* const kTailItems[] = {"140: accel_speed", "144: accel_distance", "148: moving_speed", "152: sKp",
                                  "156: sKi", "160: sKd", "164: pwm_period", "168: pwm_duty",
                                  "172: position_mode", "176: StartPos", "180: EndPos", "184: LastItem"};
// The head list ends at "60: direction_mode", which is one byte wide. With 51 head labels and 12
// tail labels, the static_assert needs 79 general bytes, at offsets 61..139, which meet the tail's
// 140.
constexpr int GENERAL_FIRST_OFFSET = 61;

// The item table, in the order of the offsets.
const QStringList& qa_name()
{
    // The list is built once, on the first call, and shared by every dialog after that.
    static const QStringList names = [] {
        QStringList list;
        for (const char* item : kHeadItems)
            list << QString::fromLatin1(item);
        for (int k = 0; k < QA_GENERAL_BYTES; ++k)
            list << QStringLiteral("%1: qa[%2]").arg(GENERAL_FIRST_OFFSET + k).arg(k);
        for (const char* item : kTailItems)
            list << QString::fromLatin1(item);
        return list;
    }();
    return names;
}

// The 4-byte items that hold signed numbers.
bool IsSignedWord(int offset)
{
    // Only 4-byte reads and writes consult this, so these offsets decide between signed and
    // unsigned text for the tail words.
    switch (offset) {
    case 152: case 156: case 160: case 172: case 176: case 180: return true;
    default: return false;
    }
}

void ShowSaveFailed()
{
    StyledBox how;
    how.style = kSmallMessageBoxStyle;
    RunStyledMessage(QString::fromLatin1(kSaveFailed), how);
}

}  // namespace

setQaDialog::setQaDialog(QWidget* parent)
    : QDialog(parent), m_QaBlock(QA_BLOCK_SIZE, '\0'), ui(new Ui::setQaDialog)
{
    // Keeps the three label sources in step with QA_ITEM_COUNT, so qa_name().at(index) is valid
    // for every index the table uses.
    static_assert(sizeof kHeadItems / sizeof kHeadItems[0] + QA_GENERAL_BYTES +
                          sizeof kTailItems / sizeof kTailItems[0] == QA_ITEM_COUNT,
                  "QA item table");
    ui->setupUi(this);

    QFile file(tavo::path(QString::fromLatin1(QA_FILE_PATH)));
    // When the file cannot be opened the buffer stays all zero, and the table shows zeros.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("[RIR][WARN]%s: can not open %s: %s", "setQaDialog", QA_FILE_PATH, qPrintable(file.errorString()));
    } else {
        const QByteArray bytes = file.read(QA_BLOCK_SIZE);
        if (bytes.size() < QA_BLOCK_SIZE)
            qWarning("[RIR][WARN]%s: %s holds %d of %d bytes; the rest shows as 0", "setQaDialog", QA_FILE_PATH,
                     bytes.size(), QA_BLOCK_SIZE);
        // Only the bytes that were read are copied. A longer file's bytes past QA_BLOCK_SIZE are
        // not read.
        m_QaBlock.replace(0, bytes.size(), bytes);
    }
    initTableItem();
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

setQaDialog::~setQaDialog()
{
    delete ui;
}

int setQaDialog::getItemOffset(int index)
{
    if (index < 0 || index >= QA_ITEM_COUNT)
        return 0;
    const QString& name = qa_name().at(index);
    // Parses the digits before the colon, so "29: fhuBackrashOffset" gives 29.
    return name.left(name.indexOf(QLatin1Char(':'))).toInt();
}

int setQaDialog::getItemSize(int index)
{
    // The last item has no successor, so its width is 0; the cell click uses that 0 to skip it.
    if (index < 0 || index >= QA_ITEM_COUNT - 1)
        return 0;
    // For example, "8: speedPRU" gives 10 - 8 = 2, and "12: dpi_mode" gives 13 - 12 = 1.
    return getItemOffset(index + 1) - getItemOffset(index);
}

QString setQaDialog::getItemName(int index)
{
    return index >= 0 && index < QA_ITEM_COUNT ? qa_name().at(index) : QString();
}

QString setQaDialog::getItemValueFromFile(int offset, int size) const
{
    if (offset < 0 || offset + size > QA_BLOCK_SIZE || offset >= QA_BLOCK_SIZE)
        return QString();
    const auto* p = reinterpret_cast<const uchar*>(m_QaBlock.constData()) + offset;
    // The value is little-endian: bytes 0x34, 0x12 show as 4660.
    if (size == 2)
        return QString::number(unsigned(p[0]) | unsigned(p[1]) << 8);
    if (size == 4) {
        const uint32_t word = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        // For example, bytes FF FF FF FF show as -1 at offset 152 and as 4294967295 at offset 140.
        return IsSignedWord(offset) ? QString::number(static_cast<int32_t>(word)) : QString::number(word);
    }
    // Widths other than 2 and 4 show the first byte only.
    return QString::number(p[0]);
}

void setQaDialog::initTableItem()
{
    QTableWidget* table = ui->tableWidget;
    table->verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 30px; }"));
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Name"),
                                      QStringLiteral("Value")});
    table->setColumnWidth(0, 270);
    table->setColumnWidth(1, 200);
    table->setColumnWidth(2, 270);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setRowCount(QA_TABLE_ROWS);
    // Row r holds items 2r and 2r+1, so 71 rows cover all 142 items.
    for (int row = 0; row < QA_TABLE_ROWS; ++row) {
        table->setRowHeight(row, 40);
        for (int half = 0; half < 2; ++half) {
            const int item = 2 * row + half;
            auto* name = new QTableWidgetItem(getItemName(item));
            // Name cells carry only the selectable flag, so they cannot be edited in place.
            name->setFlags(Qt::ItemIsSelectable);
            table->setItem(row, 2 * half, name);
            table->setItem(row, 2 * half + 1,
                           new QTableWidgetItem(getItemValueFromFile(getItemOffset(item), getItemSize(item))));
        }
    }
}

void setQaDialog::StoreValue(int offset, int size, const QString& text)
{
    // Unsigned forms refuse a minus sign outright: the number conversion
    // would otherwise wrap "-5" into a large value on some forms.
    const bool negative = text.trimmed().startsWith(QLatin1Char('-'));
    bool ok = false;
    uint32_t word = 0;
    if (size == 4 && IsSignedWord(offset)) {
        // Signed words keep their two's-complement form: "-5" is stored as FB FF FF FF.
        word = static_cast<uint32_t>(text.toInt(&ok, 10));
    } else if (size == 4) {
        word = negative ? 0 : text.toUInt(&ok, 10);
    } else {
        // Two-byte items and single bytes are read as 16-bit numbers; a
        // byte keeps the low 8 bits of it.
        word = negative ? 0 : text.toUShort(&ok, 10);
    }
    if (!ok)
        word = 0;
    // Low byte first, which matches the order getItemValueFromFile reads in.
    for (int i = 0; i < size; ++i)
        m_QaBlock[offset + i] = static_cast<char>(word >> (8 * i) & 0xFF);
}

void setQaDialog::on_tableWidget_cellClicked(int row, int column)
{
    if (row < 0 || row >= QA_TABLE_ROWS || column < 0 || column > 3)
        return;
    // Columns 0 and 1 belong to the left item, columns 2 and 3 to the right one, so clicking
    // either a name or a value edits that item.
    const int item = 2 * row + (column >= 2 ? 1 : 0);
    const int valueColumn = column >= 2 ? 3 : 1;
    QTableWidgetItem* cell = ui->tableWidget->item(row, valueColumn);
    const QString before = cell != nullptr ? cell->text() : QString();

    // The keyboard writes its text into this edit on Enter only: a Cancel
    // leaves the value's own text, which stores the value unchanged.
    QLineEdit edit;
    edit.hide();
    edit.setText(before);
    Keyboard keyboard(nullptr);
    keyboard.setLineEdit(&edit);
    keyboard.setWindowTitle(getItemName(item));
    keyboard.KeyboardSetText(before);
    keyboard.setModal(true);
    // The call blocks until the keyboard closes.
    keyboard.exec();

    const int offset = getItemOffset(item);
    const int size = getItemSize(item);
    qDebug("[APP][DEBUG]%s: item offset %d size %d", "on_tableWidget_cellClicked", offset, size);
    // This skips LastItem and any offset outside the block.
    if (offset >= QA_BLOCK_SIZE || size == 0)
        return;
    StoreValue(offset, size, edit.text());
    if (cell != nullptr)
        cell->setText(getItemValueFromFile(offset, size));
}

void setQaDialog::on_btSave_clicked()
{
    QMessageBox question;
    StyledBox how;
    how.style = kSmallMessageBoxStyle;
    how.buttons = QMessageBox::Save | QMessageBox::Cancel;
    SetUpStyledBox(question, QString::fromLatin1(kQuestion), how);
    question.setDefaultButton(QMessageBox::Cancel);
    // Cancel is the default button, and anything but Save leaves the file and the buffer as they
    // are.
    if (question.exec() != QMessageBox::Save)
        return;

    // The rest of a longer file stays as it was, as a write from offset 0
    // leaves it.
    if (!tavo::replaceFileHead(QString::fromLatin1(QA_FILE_PATH), m_QaBlock)) {
        qWarning("[APP][ERROR]%s: Failed to save %s", "on_btSave_clicked", QA_FILE_PATH);
        ShowSaveFailed();
        return;
    }
    // The reload is sent only after a successful write; the dialog then closes.
    SendDevSub(DevSub_ReloadSettings);
    on_btClose_clicked();
}

void setQaDialog::on_btClose_clicked()
{
    close();
}
