#pragma once

#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace pellacorda {

// The program's key-value preferences: an INI file in the program's data folder. Keys are kept as
// written (snake_case); a key that is empty or holds "/" or "\" is an ArgumentError, since the
// INI format would read those as groups. A value that is missing or not of the asked type reads
// as none. A write that does not reach the file is a StateError; the value still reads back in
// this run and is written out with the next write that succeeds.
class PreferencesStore
{
public:
    // preferences.ini in the program's data folder.
    PreferencesStore();
    explicit PreferencesStore(const QString &filePath);
    ~PreferencesStore();

    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;

    QString filePath() const;

    bool contains(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    // As `setString`, but a value that does not reach the file is taken back: the key reads as it
    // did before (the file still holds that), so nothing the user was told is unsaved is used or
    // written out later. The StateError still reaches the caller.
    void setStringOrRevert(const QString &key, const QString &value);

private:
    void write(const QString &key, const QVariant &value);
    void commit();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace pellacorda
