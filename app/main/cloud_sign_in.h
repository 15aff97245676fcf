#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pellacorda {

class ProviderTree;

// The backend address a sign-in uses: the sync's, none without a sync service (the account
// client then uses its default).
std::optional<QString> cloudBaseUrl(ProviderTree &providers);

// After a sign-in with a password: the same credentials open the cloud session and, when it can
// sync, a first run brings the catalog and customers, which then reload. Stops as soon as another
// user is signed in; failures end it silently, the user working locally.
QCoro::Task<> connectCloudAfterSignIn(ProviderTree &providers, QString email, QString password);

// After continuing as the remembered account: that account's remembered cloud session is
// restored and, when it can sync, a first run follows as after a sign-in.
QCoro::Task<> resumeCloudSession(ProviderTree &providers, QString email);

} // namespace pellacorda
