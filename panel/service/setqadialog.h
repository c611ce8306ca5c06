// setqadialog.h - the editor of the QA parameter block (QA_FILE_PATH).
//
// On construction it reads the 184-byte block from the file. So far it shows
// its title and a Close button; the Name/Value table, the save and the reload
// request come with the editor's own work.
#ifndef TAVOLIN_SETQADIALOG_H
#define TAVOLIN_SETQADIALOG_H

#include <QByteArray>
#include <QDialog>

class setQaDialog : public QDialog
{
    Q_OBJECT

public:
    explicit setQaDialog(QWidget* parent = nullptr);

    // The block as read, zero-filled past what the file held.
    QByteArray m_QaBlock;
};

#endif  // TAVOLIN_SETQADIALOG_H
