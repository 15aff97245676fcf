#pragma once

#include "core/domain/errors.h"
#include "features/auth/domain/operator_failure.h"
#include "support/qt_printers.h"

#include <QString>

#include <exception>

namespace pellacorda {

// What a call raised, as "<kind>: <message>", or an empty text when it raised nothing. Table rows
// then state the expected failure as one text.
template <typename Call> QString failureOf(Call &&call)
{
    try {
        call();
    } catch (const ArgumentError &error) {
        return QStringLiteral("ArgumentError: ") + error.message();
    } catch (const StateError &error) {
        return QStringLiteral("StateError: ") + error.message();
    } catch (const FormatError &error) {
        return QStringLiteral("FormatError: ") + error.message();
    } catch (const GeneralError &error) {
        return QStringLiteral("GeneralError: ") + error.message();
    } catch (const std::exception &error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return {};
}

// The text form of what a call raised ("Invalid argument(s): …", "Bad state: …", a format
// error's message alone), or an empty text when it raised nothing.
template <typename Call> QString failureTextOf(Call &&call)
{
    try {
        call();
    } catch (const PellacordaError &error) {
        return error.text();
    }
    return {};
}

// Whether the call was refused for a permission the operator lacks.
template <typename Call> bool refusesPermission(Call &&call)
{
    try {
        call();
    } catch (const OperatorFailure &) {
        return true;
    }
    return false;
}

} // namespace pellacorda
