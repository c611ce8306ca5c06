/*
 * Loads a Qt translation chosen by a language index, and loads again only when the index changes.
 */
#include "cmytranslator.h"

#include <QCoreApplication>

CMyTranslator::CMyTranslator(QCoreApplication* application)
    : QTranslator(nullptr), m_pApplication(application)
{
}

void CMyTranslator::setLanguage(int index)
{
    if (index == m_iLanguage || m_pApplication == nullptr)
        return;
    qInfo("[APP][INFO]%s: start %d", "setLanguage", index);
    // The index is stored before loading, so a failed load is not tried again for the same index.
    m_iLanguage = index;
    m_pApplication->removeTranslator(this);
    const bool loaded = load(index == 1 ? QStringLiteral("lang/kr") : QStringLiteral("lang/en_us"));
    qInfo("[APP][INFO]%s:  ret = %d ", "setLanguage", loaded ? 1 : 0);
}
