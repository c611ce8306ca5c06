/*
 * Selects the form's entry for kinds 0 and 1; any other kind gets one extra entry named for it.
 */
#include "media_kind_choice.h"

#include <QComboBox>

#include "icc_profile_path.h"

void ShowMediaKind(QComboBox* combo, int kind)
{
    constexpr int FORM_ENTRIES = 2;
    // Removes the extra entry of an earlier call first, so the choice never holds more than one.
    while (combo->count() > FORM_ENTRIES)
        combo->removeItem(combo->count() - 1);
    if (kind >= 0 && kind < FORM_ENTRIES) {
        combo->setCurrentIndex(kind);
        return;
    }
    combo->addItem(StandardMediaName(kind));
    combo->setCurrentIndex(FORM_ENTRIES);
}
