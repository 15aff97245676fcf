/*
 * Reads, writes and removes one protected file that holds the remembered access as JSON. Writing
 * goes from the record to JSON text, through protect, into a temporary file that then replaces the
 * real one. Reading runs the other way, with the size limit applied before anything is
 * unprotected. When read finds a record that carries a password, it calls write to store the
 * record again from its parsed form.
 */
#include "features/auth/infrastructure/windows_remembered_access_store.h"

#include "core/domain/errors.h"
#include "core/utils/app_paths.h"
#include "features/auth/domain/session_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pellacorda {
namespace {

// Plain session bytes do not outlive their use.
void wipe(QByteArray &bytes)
{
    std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
}

void wipe(std::string &text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

FormatError invalidFile()
{
    return FormatError(QStringLiteral("Arquivo de sessão inválido."));
}

} // namespace

WindowsRememberedAccessStore::WindowsRememberedAccessStore(SessionProtector &protector,
                                                           std::function<QString()> folder)
    : m_protector(protector), m_folder(std::move(folder))
{
}

QString WindowsRememberedAccessStore::defaultFolder()
{
    const QString base = AppPaths::applicationDataFolder();
    // A blank base would make the path relative to the working directory, so it is refused here.
    if (base.trimmed().isEmpty())
        throw StateError(QStringLiteral("Pasta de sessão protegida indisponível."));
    return QDir(base).filePath(QStringLiteral("Pellacorda"));
}

QString WindowsRememberedAccessStore::filePath() const
{
    // The folder function runs at each call, so its failure surfaces in read, write or clear and
    // not at construction.
    return QDir(m_folder()).filePath(QString::fromLatin1(fileName));
}

QCoro::Task<std::optional<RememberedAccess>> WindowsRememberedAccessStore::read()
{
    QFile file(filePath());
    if (!file.exists())
        co_return std::nullopt;
    if (file.size() > maxFileSize)
        throw invalidFile();
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralError(QStringLiteral("Não foi possível ler o acesso lembrado."));
    // One byte above the limit is requested to catch a file that grew after the size check: 65537
    // bytes returned means it is too large.
    const QByteArray protectedBytes = file.read(maxFileSize + 1);
    file.close();
    if (protectedBytes.size() > maxFileSize)
        throw invalidFile();

    QByteArray plain = co_await m_protector.unprotect(protectedBytes);
    RememberedAccess record;
    bool carriedPassword = false;
    try {
        // With exceptions off, malformed text yields a discarded value. That is not an object, so
        // it gets the same error as valid JSON of another kind.
        auto json = nlohmann::ordered_json::parse(plain.begin(), plain.end(), nullptr, false);
        if (!json.is_object())
            throw invalidFile();
        carriedPassword = json.contains("password");
        if (carriedPassword && json["password"].is_string())
            wipe(json["password"].get_ref<std::string &>());
        record = RememberedAccess::fromJson(json);
    } catch (...) {
        wipe(plain);
        throw;
    }
    wipe(plain);
    // The rewrite waits until plain has been wiped, and its failure makes the read fail too.
    if (carriedPassword)
        co_await write(record);
    co_return record;
}

QCoro::Task<> WindowsRememberedAccessStore::write(RememberedAccess record)
{
    std::string text = record.toJson().dump();
    QByteArray plain(text.data(), qsizetype(text.size()));
    wipe(text);
    QByteArray protectedBytes;
    try {
        protectedBytes = co_await m_protector.protect(plain);
    } catch (...) {
        wipe(plain);
        throw;
    }
    wipe(plain);

    const QString target = filePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw GeneralError(QStringLiteral("Não foi possível criar a pasta do acesso lembrado."));
    // The random suffix keeps two writers from sharing a temporary file, and staying in the
    // target's folder lets the rename work without a copy. The number 31 would give
    // "remembered_access.dat.1f.tmp".
    const QString temporary =
        QStringLiteral("%1.%2.tmp")
            .arg(target, QString::number(QRandomGenerator::system()->generate(), 16));
    try {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(protectedBytes) != protectedBytes.size() || !file.flush())
            throw GeneralError(QStringLiteral("Não foi possível gravar o acesso lembrado."));
        file.close();
        // Replaces the old file in one step, on Windows as on Linux; QFile::rename would not.
        std::error_code failure;
        std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), failure);
        if (failure)
            throw GeneralError(QStringLiteral("Não foi possível gravar o acesso lembrado."));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    QFile::remove(temporary);
}

void WindowsRememberedAccessStore::clear()
{
    const QString path = filePath();
    // remove also returns false for a missing file, so the second test tells a file already gone
    // from one that could not be deleted.
    if (QFile::remove(path) || !QFileInfo::exists(path))
        return;
    throw GeneralError(QStringLiteral("Não foi possível remover o acesso lembrado."));
}

} // namespace pellacorda
