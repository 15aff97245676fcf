#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pellacorda {

// The outcome of one sync run. Texts are ERROR_/SUCCESS_ codes or Portuguese sentences, shown
// through the error translator.
struct SyncResult
{
    bool isSuccess = false;
    std::optional<QString> message{}; // on success: "SUCCESS_SYNC" or a warning
    std::optional<QString> error{};   // on failure
    // What the run held back for a later one, each as "what: why" (a product, a customer, a sale).
    QStringList waiting{};

    static SyncResult success(QString message) { return {true, std::move(message), std::nullopt}; }
    static SyncResult failure(QString error) { return {false, std::nullopt, std::move(error)}; }
};

} // namespace pellacorda
