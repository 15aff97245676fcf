/*
 * Translates the access mode into the text kept in the preferences, and restates a failed write as
 * a StateError whose message fits this operation.
 */
#include "features/auth/infrastructure/local_access_mode_store.h"

#include "core/config/preferences_store.h"
#include "core/domain/errors.h"

namespace pellacorda {

LocalAccessModeStore::LocalAccessModeStore(PreferencesStore &preferences)
    : m_preferences(preferences)
{
}

void LocalAccessModeStore::saveMode(AccessMode mode)
{
    QString text;
    switch (mode) {
    case AccessMode::automatic:
        text = QStringLiteral("automatic");
        break;
    }
    // Only a StateError is reworded here; other exceptions pass on unchanged.
    try {
        m_preferences.setString(QStringLiteral("operator_access_mode"), text);
    } catch (const StateError &) {
        throw StateError(QStringLiteral("Falha ao salvar modo de acesso."));
    }
}

} // namespace pellacorda
