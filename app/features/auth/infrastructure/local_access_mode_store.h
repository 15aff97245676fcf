#pragma once

namespace pellacorda {

class PreferencesStore;

// The only access mode there is: the signed-in user operates the counter.
enum class AccessMode { automatic };

// Keeps the access mode under "operator_access_mode" for the tools that read the preferences.
class LocalAccessModeStore
{
public:
    explicit LocalAccessModeStore(PreferencesStore &preferences);

    // Raises StateError "Falha ao salvar modo de acesso." when the preferences cannot be written.
    void saveMode(AccessMode mode);

private:
    PreferencesStore &m_preferences;
};

} // namespace pellacorda
