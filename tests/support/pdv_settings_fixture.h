#pragma once

// This computer's PDV settings in a preferences file of their own (one that cannot be written
// when asked), behind a store whose reads and writes the test may hold, read by the real state
// holder for an administrator.
#include "features/settings/application/pdv_settings_provider.h"
#include "support/gated_settings_store.h"
#include "support/operator_session_fixture.h"

#include <QFile>

#include <optional>

namespace pellacorda::fixtures {

class PdvSettingsFixture
{
public:
    explicit PdvSettingsFixture(bool unwritable = false)
        : preferences(unwritable ? files.unwritablePath() : files.newPath())
    {
        operators.bindAdministrator();
    }

    // What the file holds under `key`, read afresh; none while nothing was written.
    std::optional<QString> stored(const QString &key)
    {
        if (!QFile::exists(preferences.filePath()))
            return std::nullopt;
        PreferencesStore reread(files.copyOf(preferences.filePath()));
        return reread.getString(key);
    }

    OperatorSessionFixture operators;
    PreferenceFiles files;
    PreferencesStore preferences;
    GatedSettingsStore store{preferences};
    PdvSettingsProvider settings{store, store, operators.session};
};

} // namespace pellacorda::fixtures
