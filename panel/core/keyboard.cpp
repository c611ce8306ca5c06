/*
 * Implements an on-screen keyboard dialog. The constructor finds the digit and letter buttons by
 * object name and routes them, and Space, to one handler. The handler appends the pressed key's
 * caption to a buffer mirrored in the dialog's own line edit. Shift and the Char toggle change the
 * captions, not the handler, so a key types whatever it currently shows. Enter copies the buffer
 * to the target and closes.
 */
#include "keyboard.h"

#include <QLineEdit>

#include "ui_keyboard.h"

namespace {

// The letter keys in the order of their rows.
const char kLetterOrder[] = "qwertyuiopasdfghjklzxcvbnm";

// Captions of the symbol layer, digit row first, then the letters in
// kLetterOrder. "&&" shows a single ampersand on a button; empty keys show
// nothing.
const char* const kDigitSymbols[10] = {"`", "~", "!", "@", "#", "$", "%", "^", "&&", "*"};
// Indexed like kLetterOrder, so entry i captions m_LetterKeys[i]. For example, index 10, the a
// key, shows a backslash.
const char* const kLetterSymbols[26] = {
    "(", ")", "-", "_", "=", "+", "[", "]", "{", "}",    // q..p
    "\\", "|", ";", ":", "'", "\"", "/", "?", "",        // a..l
    "<", ">", ",", ".", "", "", "",                      // z..m
};

}  // namespace

Keyboard::Keyboard(QWidget* parent) : QDialog(parent), ui(new Ui::keyboarddialog)
{
    ui->setupUi(this);

    for (int i = 0; i < 10; ++i)
        m_DigitKeys[i] = findChild<QPushButton*>(QStringLiteral("Button%1").arg(i));
    for (int i = 0; i < 26; ++i)
        m_LetterKeys[i] = findChild<QPushButton*>(QStringLiteral("Button") + QChar(kLetterOrder[i]));

    for (QPushButton* key : m_DigitKeys)
        connect(key, &QPushButton::clicked, this, &Keyboard::keyboardHandler);
    for (QPushButton* key : m_LetterKeys)
        connect(key, &QPushButton::clicked, this, &Keyboard::keyboardHandler);
    connect(ui->space, &QPushButton::clicked, this, &Keyboard::keyboardHandler);

    m_strBuffer.clear();
    m_pTargetEdit = nullptr;
    m_bShift = false;
    m_bCharMode = 0;
    ui->lineEdit->setFocus();
}

Keyboard::~Keyboard()
{
    delete ui;
}

void Keyboard::setLineEdit(QLineEdit* target)
{
    m_pTargetEdit = target;
    // What is typed for a masked field is masked here too.
    ui->lineEdit->setEchoMode(target != nullptr ? target->echoMode() : QLineEdit::Normal);
}

void Keyboard::KeyboardSetText(QString text)
{
    m_strBuffer = text;
    ShowBuffer();
}

void Keyboard::ShowBuffer()
{
    ui->lineEdit->setText(m_strBuffer);
}

void Keyboard::SetLetterCaptions(bool upper)
{
    for (int i = 0; i < 26; ++i) {
        const QChar letter = QLatin1Char(kLetterOrder[i]);
        m_LetterKeys[i]->setText(upper ? letter.toUpper() : letter);
    }
}

void Keyboard::keyboardHandler()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (key == nullptr)
        return;
    const QString caption = key->text();

    // Some captions are not typed as themselves: Space inserts a blank, and "&&" inserts a single
    // ampersand.
    if (caption == QLatin1String("Space")) {
        m_strBuffer += QLatin1Char(' ');
    } else if (caption == QLatin1String("&&")) {
        m_strBuffer += QLatin1Char('&');
    } else if (caption == QLatin1String("\\")) {
        m_strBuffer += ui->Buttona->text();
    } else {
        // Any other key uses up a pending shift. After Shift, "q" shows "Q" and types it, then the
        // letters return to lower case. The captions are reset only outside the symbol layer,
        // because only there do they hold letters.
        if (m_bShift) {
            m_bShift = false;
            if (m_bCharMode == 0)
                SetLetterCaptions(false);
        }
        m_strBuffer += caption;
    }
    ShowBuffer();
}

void Keyboard::on_shift_clicked()
{
    m_bShift = true;
    if (m_bCharMode == 0)
        SetLetterCaptions(true);
}

void Keyboard::on_char_2_toggled(bool checked)
{
    if (checked) {
        m_bCharMode = 1;
        for (int i = 0; i < 10; ++i)
            m_DigitKeys[i]->setText(QString::fromLatin1(kDigitSymbols[i]));
        for (int i = 0; i < 26; ++i)
            m_LetterKeys[i]->setText(QString::fromLatin1(kLetterSymbols[i]));
        return;
    }
    m_bCharMode = 0;
    for (int i = 0; i < 10; ++i)
        m_DigitKeys[i]->setText(QString::number(i));
    // Leaving the symbol layer restores the letters in the case that a still-pending shift calls
    // for.
    SetLetterCaptions(m_bShift);
}

void Keyboard::on_clear_clicked()
{
    m_strBuffer.clear();
    ShowBuffer();
}

void Keyboard::on_enterButton_clicked()
{
    if (m_pTargetEdit != nullptr)
        m_pTargetEdit->setText(m_strBuffer);
    m_strBuffer.clear();
    ShowBuffer();
    close();
}

void Keyboard::on_cancel_clicked()
{
    close();
}

void Keyboard::on_lineEdit_textChanged(const QString& text)
{
    m_strBuffer = text;
    // Typing straight into the edit keeps the buffer in step, so Enter and Backspace act on what
    // is shown.
    ui->lineEdit->setText(m_strBuffer);
}

void Keyboard::on_lineEdit_returnPressed()
{
    // Return in the edit acts as Enter, so the target receives the buffer.
    on_enterButton_clicked();
}

void Keyboard::on_backButton_clicked()
{
    // chop(1) on an empty buffer leaves it empty.
    m_strBuffer.chop(1);
    ShowBuffer();
}
