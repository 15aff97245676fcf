#pragma once

#include "core/domain/account_scope.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pellacorda {

// What the rest of the program does around the sign-in and the registration: the local data of
// the other features, the cloud session and the company form. The shell hands it in; without it
// the accounts work alone and only the database changes hands.
class SignInHooks
{
public:
    virtual ~SignInHooks() = default;

    // The backend address a sign-in or a registration uses; none lets the account client use its
    // default.
    virtual std::optional<QString> backendAddress() = 0;

    // Readies the local data for the account signing in, wiping another shop's data (any data with
    // `forceReset`) and resetting what the screens hold of it; whether a wipe happened. A
    // DatabaseError says the other shop's data could not be put aside.
    virtual QCoro::Task<bool> prepareLocalData(const AccountScope &account, bool forceReset) = 0;

    // The account just signed in or registered is bound to the operator session: the sales
    // history reloads for it.
    virtual QCoro::Task<> reloadSalesHistory() = 0;

    // After a sign-in with a password: the same credentials open the cloud session.
    virtual QCoro::Task<> connectCloudAfterSignIn(const QString &email,
                                                  const QString &password) = 0;

    // After continuing as the remembered account: its remembered cloud session is restored.
    virtual QCoro::Task<> resumeCloudSession(const QString &email) = 0;

    // The remembered account was put aside: its cloud session ends.
    virtual void endCloudSession() = 0;

    // During a registration, once the local data is ready: the new account's cloud session, best
    // effort.
    virtual QCoro::Task<> connectCloudForRegistration(const QString &email,
                                                      const QString &password) = 0;

    // After a registration, `registered` or not: the figures of the data still to send are read
    // again and, for an account that registered online without a cloud session, the session is
    // tried once more.
    virtual QCoro::Task<>
    finishRegistration(bool registered, const QString &email, const QString &password) = 0;

    // Opens the company form of a first registration over `window` unless the company is known.
    virtual void
    openCompanyFormIfMissing(QWidget *window, const QString &email, const QString &phone) = 0;
};

} // namespace pellacorda
