/*
 * Wires a real HTTP client and the NFC-e data source to a fake backend, so a test can send a sale
 * and compare the outcome as plain text. The client reads its tokens through callbacks into the
 * fixture, and the source asks the fixture for payment method ids in the same way, so a test can
 * change either between calls. A task from the source goes to outcomeOf, which waits for it and
 * turns an NFC-e failure into a string.
 */
#pragma once

// The NFC-e client over the TLS fake cloud with a signed-in session, and sales fit for an NFC-e.
#include "core/network/authenticated_http_client.h"
#include "features/pdv/domain/nfce_error.h"
#include "features/nfce/infrastructure/http_nfce_remote_data_source.h"
#include "features/pdv/domain/sale.h"
#include "support/await_task.h"
#include "support/fake_cloud.h"

namespace pellacorda::fixtures {

using namespace std::chrono_literals;

// NfcePdvFixture stocks its product under this same id, so a change here has to be made there too.
inline const QString productUuid = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
inline const QString pixMethodUuid = QStringLiteral("bbbbbbbb-2222-4222-8222-222222222222");

// Two units at 50.00 paid 60.00 by Pix (with its own backend id) and 40.00 in cash, for a CPF
// customer whose id is only local.
inline SaleFields nfceSaleFields()
{
    // The amounts agree: 2 x 50 = 100 for the item, the total and the paid amount, and 60 + 40 =
    // 100 for the payments. A test that changes one figure has to change the others, unless it
    // wants a sale that does not add up. The item's saleId repeats the sale's id.
    return {
        .id = QStringLiteral("cccccccc-3333-4333-8333-333333333333"),
        .operatorId = QStringLiteral("op-7"),
        .operatorName = QStringLiteral("Ana Caixa"),
        .items = {SaleItem({.id = QStringLiteral("item-1"),
                            .saleId = QStringLiteral("cccccccc-3333-4333-8333-333333333333"),
                            .productId = productUuid,
                            .productName = QStringLiteral("Arroz 5kg"),
                            .unitPrice = 50,
                            .quantity = 2,
                            .totalPrice = 100})},
        .totalAmount = 100,
        .payments = {SalePayment({.id = QStringLiteral("pay-1"),
                                  .method = PaymentMethod::pix,
                                  .value = 60,
                                  .paymentMethodId = pixMethodUuid}),
                     SalePayment({.id = QStringLiteral("pay-2"),
                                  .method = PaymentMethod::cash,
                                  .value = 40})},
        .paidAmount = 100,
        .customerId = QStringLiteral("cust-local-1"),
        .customerName = QStringLiteral("João"),
        .customerDocument = QStringLiteral("123.456.789-09"),
    };
}

// The callbacks hold `this`, so the fixture must stay where it was built and not be copied or
// moved.
struct NfceClientFixture
{
    // Passes the backend through unchanged; it exists so that the test authority is trusted inside
    // the initializer of `cloud`, before that member's constructor runs.
    static FakeBackend &trusted(FakeBackend &backend)
    {
        FakeBackend::trustTestAuthority();
        return backend;
    }

    explicit NfceClientFixture(std::chrono::milliseconds timeout = 1500ms)
        : source(
              client, [this] { return learnedIds; }, timeout)
    {
        // The address comes from the backend, which as an earlier member is already built here.
        client.updateBaseUrl(base());
    }

    QString base() const { return backend.baseAddress(); }

    FakeBackend backend;
    FakeCloud cloud{trusted(backend)};
    // The client's last callback overwrites this with the token it is given, so later requests
    // read the new one and a test can check it here.
    QString accessToken = QStringLiteral("access-1");
    // Declared before `source`, whose callback returns a copy of the current value at each call.
    PaymentMethodIds learnedIds;
    AuthenticatedHttpClient client{AuthenticatedHttpClientCallbacks{
        [this] { return std::optional(accessToken); },
        [] { return std::optional<QString>(QStringLiteral("refresh-1")); },
        [] { return std::optional<QString>(); },
        [] { return std::optional<QString>(QStringLiteral("device-1")); },
        [] { return QStringLiteral("caixa-01"); },
        [] {},
        [this](const QString &token) { accessToken = token; },
    }};
    HttpNfceRemoteDataSource source;
};

inline QString codeName(NfceErrorCode code)
{
    // Without a default label, compilers can warn when a new code has no case. `unknown` leaves
    // the switch and shares the final return with values outside the enumeration.
    switch (code) {
    case NfceErrorCode::validation:
        return QStringLiteral("validation");
    case NfceErrorCode::network:
        return QStringLiteral("network");
    case NfceErrorCode::timeout:
        return QStringLiteral("timeout");
    case NfceErrorCode::sessionExpired:
        return QStringLiteral("sessionExpired");
    case NfceErrorCode::sefazRejected:
        return QStringLiteral("sefazRejected");
    case NfceErrorCode::partnerError:
        return QStringLiteral("partnerError");
    case NfceErrorCode::cancelWindowExpired:
        return QStringLiteral("cancelWindowExpired");
    case NfceErrorCode::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// "ok", or the NFC-e failure's code and message ("validation: ...").
template <typename T> QString outcomeOf(QCoro::Task<T> task)
{
    // The task's result is dropped. Only NfceException becomes text; another exception passes
    // through to the test.
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const NfceException &error) {
        return codeName(error.code()) + QStringLiteral(": ") + error.message();
    }
}

} // namespace pellacorda::fixtures
