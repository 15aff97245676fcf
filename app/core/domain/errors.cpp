/*
 * Gives each kind of failure its prefixed text, and derives both the standard `what()` and the
 * text for screens from it.
 */
#include "core/domain/errors.h"

namespace pellacorda {

PellacordaError::PellacordaError(QString message) : m_message(std::move(message)) {}

const char *PellacordaError::what() const noexcept
{
    // Built on demand, since a virtual call in the base constructor would miss the derived prefix.
    // The member keeps the returned pointer valid after this call.
    if (m_what.isEmpty())
        m_what = text().toUtf8();
    return m_what.constData();
}

QString ArgumentError::text() const
{
    return QStringLiteral("Invalid argument(s): ") + message();
}

QString StateError::text() const
{
    return QStringLiteral("Bad state: ") + message();
}

QString GeneralError::text() const
{
    return QStringLiteral("Exception: ") + message();
}

QString displayTextOf(const std::exception &error)
{
    static const QString plainPrefix = QStringLiteral("Exception: ");
    const auto *own = dynamic_cast<const PellacordaError *>(&error);
    QString text = own ? own->text() : QString::fromUtf8(error.what());
    if (text.startsWith(plainPrefix))
        text.remove(0, plainPrefix.size());
    return text;
}

} // namespace pellacorda
