// cmytranslator.h - loads the Qt translation of a UI language.
//
// appTavolin takes every text from its own tables (cuilanguage.h) and creates
// no translator; the class is shared with the older panel build.
#ifndef TAVOLIN_CMYTRANSLATOR_H
#define TAVOLIN_CMYTRANSLATOR_H

#include <QTranslator>

class QCoreApplication;

class CMyTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit CMyTranslator(QCoreApplication* application);

    // Switches to language `index` (1 Korean, any other index English):
    // leaves the application's translators and loads "lang/kr" or
    // "lang/en_us". Nothing happens when the index is the current one or no
    // application is set.
    void setLanguage(int index);

    int language() const { return m_iLanguage; }

private:
    int m_iLanguage = 0;
    QCoreApplication* m_pApplication;
};

#endif  // TAVOLIN_CMYTRANSLATOR_H
