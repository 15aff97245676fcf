#pragma once

#include <QString>

#include <exception>

namespace pellacorda {

// Base of every failure the program raises on purpose. `message()` is the bare text (often an
// ERROR_ code); `text()` is how the failure reads to a user, with its kind in front where the kind
// has a prefix.
class PellacordaError : public std::exception
{
public:
    explicit PellacordaError(QString message);

    const QString &message() const { return m_message; }
    virtual QString text() const { return m_message; }
    const char *what() const noexcept override;

private:
    QString m_message;
    mutable QByteArray m_what; // filled on first use: the kind's prefix is only known then
};

// A call with a value it does not accept: "Invalid argument(s): " + message.
class ArgumentError : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
    QString text() const override;
};

// An operation asked for in a state that does not allow it: "Bad state: " + message.
class StateError : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
    QString text() const override;
};

// Input that was rejected; reads as its message alone.
class FormatError : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
};

// A plain failure: "Exception: " + message.
class GeneralError : public PellacordaError
{
public:
    using PellacordaError::PellacordaError;
    QString text() const override;
};

// The text a screen shows for a failure: its text with a leading "Exception: " removed.
QString displayTextOf(const std::exception &error);

} // namespace pellacorda
