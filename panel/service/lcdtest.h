// lcdtest.h - the display, touch and sensor check of the factory
// test hub.
// So far it shows its title and a Close button; its own work replaces that.
#ifndef TAVOLIN_LCDTEST_H
#define TAVOLIN_LCDTEST_H

#include <QDialog>

class LcdTest : public QDialog
{
    Q_OBJECT

public:
    explicit LcdTest(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_LCDTEST_H
