#include "core/config/preferences_store.h"

#include "core/domain/errors.h"
#include "core/utils/app_paths.h"

#include <QDir>
#include <QSettings>

namespace pellacorda {
namespace {

const QString &checkedKey(const QString &key)
{
    if (key.isEmpty() || key.contains(u'/') || key.contains(u'\\'))
        throw ArgumentError(QStringLiteral("Chave de preferência inválida: \"%1\".").arg(key));
    return key;
}

} // namespace

PreferencesStore::PreferencesStore()
    : PreferencesStore(
          QDir(AppPaths::programDataFolder()).filePath(QStringLiteral("preferences.ini")))
{
}

PreferencesStore::PreferencesStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::filePath() const
{
    return m_settings->fileName();
}

bool PreferencesStore::contains(const QString &key) const
{
    return m_settings->contains(checkedKey(key));
}

// Values read back from the file are texts; values written in this run keep their type until the
// file is read again. Both are accepted.

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const QVariant value = m_settings->value(checkedKey(key));
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const QVariant value = m_settings->value(checkedKey(key));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QStringLiteral("true"))
            return true;
        if (value.toString() == QStringLiteral("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    const QVariant value = m_settings->value(checkedKey(key));
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::LongLong &&
        value.typeId() != QMetaType::Int) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    if (!m_settings->contains(checkedKey(key)))
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    // An empty list is written as an invalid value; a list of one reads back as a text.
    if (!value.isValid())
        return QStringList();
    if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QString)
        return value.toStringList();
    return std::nullopt;
}

void PreferencesStore::setString(const QString &key, const QString &value)
{
    write(key, value);
}

void PreferencesStore::setBool(const QString &key, bool value)
{
    write(key, value);
}

void PreferencesStore::setInt(const QString &key, qint64 value)
{
    write(key, value);
}

void PreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    write(key, value);
}

void PreferencesStore::remove(const QString &key)
{
    m_settings->remove(checkedKey(key));
    commit();
}

void PreferencesStore::setStringOrRevert(const QString &key, const QString &value)
{
    const std::optional<QString> previous = getString(key);
    try {
        setString(key, value);
    } catch (const StateError &) {
        // This write cannot reach the file either; it only puts the cached value back.
        try {
            if (previous)
                setString(key, *previous);
            else
                remove(key);
        } catch (const StateError &) {
        }
        throw;
    }
}

void PreferencesStore::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(checkedKey(key), value);
    commit();
}

void PreferencesStore::commit()
{
    m_settings->sync();
    const QSettings::Status status = m_settings->status();
    if (status == QSettings::NoError)
        return;
    // QSettings keeps its first error for good; a fresh instance lets the next write report its
    // own outcome. The value stays pending in Qt's cache of the file and goes out with it.
    const QString path = m_settings->fileName();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // A damaged line met while the file was read back is a format error, yet the file was written
    // (without that line): the value is stored.
    if (status == QSettings::FormatError)
        return;
    throw StateError(QStringLiteral("Não foi possível gravar as preferências em %1.").arg(path));
}

} // namespace pellacorda
