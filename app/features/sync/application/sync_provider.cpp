/*
 * Keeps a shop's local store and the Pellacorda Web backend in step, one run at a time, and holds
 * the signed-in session those runs use. syncAll takes the run slot through m_status and runSteps
 * does the work: pending accounts, products up, catalog and customers down, then sales, which need
 * the id maps built by the earlier steps. Items that cannot go are collected in m_waiting without
 * ending the run, while an exception that leaves a step does end it. Sign-in, session restore and
 * clearSession replace m_config and start or stop the timer that asks for background runs. Since
 * the coroutines interleave on shared members, flags such as m_status, m_syncRequested and
 * m_disposed are tested again after suspensions.
 */
#include "features/sync/application/sync_provider.h"

#include "core/logging/app_logger.h"
#include "core/network/authenticated_http_client.h"
#include "core/network/http_exchange.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_values.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/domain/account_backend.h"
#include "features/auth/domain/auth_repository.h"
#include "features/auth/domain/operator_failure.h"
#include "features/catalog/domain/catalog_repository.h"
#include "features/customer/domain/customer_repository.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/pdv/domain/sale_repository.h"
#include "features/pdv/domain/sales_history_reader.h"
#include "features/sync/domain/auth_credentials.h"
#include "features/sync/domain/branch_directory.h"
#include "features/sync/domain/file_exchange_port.h"
#include "features/sync/domain/sync_error.h"
#include "features/sync/domain/sync_remote_data_source.h"
#include "features/sync/domain/sync_session_store.h"
#include "features/sync/infrastructure/backend_requests.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <qcoro/qcorotimer.h>

namespace pellacorda {

namespace {

// A run's failure as the user reads it; a lost connection or a failing server says the sales
// are safe here.
QString runFailureText(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for another exception type, so a renewal error
    // counts as offline only when it reports a server failure; a renewal refused for another
    // reason falls through to its own text.
    const auto *renewal = dynamic_cast<const TokenRenewalError *>(&error);
    if (BackendRequests::isUnanswered(error) || (renewal && renewal->serverFailed()))
        return SyncProvider::offlineText;
    const QString text = displayTextOf(error);
    // Strips one leading marker and the blanks after it: "Exception: sem estoque" becomes "sem
    // estoque". Being static, the pattern is compiled once.
    static const QRegularExpression leadingException(QStringLiteral("^Exception:\\s*"));
    return QString(text).remove(leadingException);
}

// Upper case without ".", "/", "-" or blanks, so a CPF or CNPJ matches however it was typed.
QString normalizedDocument(const QString &document)
{
    // "123.456.789-09" and "12345678909" both give "12345678909". Upper-casing matters because a
    // document may hold letters. A document made only of separators becomes empty, which callers
    // treat as having none.
    static const QRegularExpression separators(QStringLiteral("[./\\-\\s]"));
    return document.toUpper().remove(separators);
}

QString trimmedLower(const QString &text)
{
    return text.trimmed().toLower();
}

QString customerNotOnWebText(const QString &name)
{
    return QStringLiteral("Cliente da venda (") + name +
           QStringLiteral(") ainda não está criado no Pellacorda Web. Cadastre ou sincronize o "
                          "cliente antes de enviar a venda.");
}

// A customer known only by what the sale recorded.
Customer customerOfSale(const Sale &sale, const QString &id)
{
    // matchSaleCustomers falls back on this when the local store has no row for the id. The id
    // stays the sale's own, because the map returned after creating the customer is looked up by
    // it.
    return Customer({.id = id,
                     .name = sale.customerName().value_or(QString()).trimmed(),
                     .cpfCnpj = sale.customerDocument(),
                     .phone = sale.customerPhone()});
}

QString productLabel(const Product &product)
{
    // The barcode is preferred and the code is the fallback: barcode "789" gives "Produto Caneta
    // (789)", and with both blank the parentheses are dropped.
    const QString key = product.barcode().trimmed().isEmpty() ? product.code().trimmed()
                                                              : product.barcode().trimmed();
    return QStringLiteral("Produto ") + product.name() +
           (key.isEmpty() ? QString() : QStringLiteral(" (") + key + u')');
}

QString customerLabel(const QString &name)
{
    return QStringLiteral("Cliente ") + name;
}

QString digitsOf(const std::optional<QString> &text)
{
    // A missing phone and one without digits both give an empty string, so "(11) 9999-0000" equals
    // "1199990000" and two customers without a phone agree on it.
    QString digits;
    for (const QChar c : text.value_or(QString()))
        if (c.isDigit())
            digits += c;
    return digits;
}

// A customer without a document is known again by name, phone and e-mail together.
bool sameUndocumentedPerson(const Customer &a, const Customer &b)
{
    // Both documents must be empty before the rest is compared. A field missing on both sides
    // counts as equal, so two customers with the same name and no phone or e-mail are taken for
    // the same person.
    return normalizedDocument(a.cpfCnpj().value_or(QString())).isEmpty() &&
           normalizedDocument(b.cpfCnpj().value_or(QString())).isEmpty() &&
           trimmedLower(a.name()) == trimmedLower(b.name()) &&
           digitsOf(a.phone()) == digitsOf(b.phone()) &&
           trimmedLower(a.email().value_or(QString())) ==
               trimmedLower(b.email().value_or(QString()));
}

bool isEligibleForUpload(const Sale &sale)
{
    // A pending sale with a surcharge, a cancellation or a payment still to be mapped is left out
    // of the upload without an entry in m_waiting. It stays pending, since only a sale that was
    // sent is marked as synced.
    return sale.surchargeValue() == 0 && sale.saleStatus() != SaleState::cancelled &&
           !saleNeedsPaymentMapping(sale);
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

// m_config is built from m_deps because the parameter has already been moved from; members are
// initialised in declaration order, so m_deps has to be declared before m_config. The timer gets
// its interval here but does not run until startAutoSync.
SyncProvider::SyncProvider(SyncProviderDependencies dependencies, QObject *parent)
    : ChangeNotifier(parent), m_deps(std::move(dependencies)), m_config(m_deps.defaultBaseUrl)
{
    m_autoSyncTimer.setInterval(m_deps.autoSyncInterval);
    connect(&m_autoSyncTimer, &QTimer::timeout, this, [this] {
        if (m_disposed) {
            m_autoSyncTimer.stop();
            return;
        }
        // A tick during a run is dropped rather than queued, as the next tick comes anyway.
        // Calling requestBackgroundSync here would set m_syncRequested and cause a second run
        // straight after the current one.
        if (canSyncWithCloud() && m_status != SyncStatusState::inProgress)
            requestBackgroundSync();
    });
}

bool SyncProvider::isConnecting() const
{
    // True while a session is being restored, a sign-in is under way, or m_identityWrites is above
    // zero, as during the config change in syncPendingAccounts.
    return m_restoringSession || m_signingIn || m_identityWrites > 0;
}

std::optional<QString> SyncProvider::paymentMappingWarning() const
{
    // Reads the count left by the last refreshPendingSalesCount, so the text is only as fresh as
    // that call.
    if (m_paymentMappingPendingCount == 0)
        return std::nullopt;
    return QString::number(m_paymentMappingPendingCount) +
           QStringLiteral(" venda(s) por aplicativo ou forma adicional aguardam integração para "
                          "sincronização.");
}

void SyncProvider::notify()
{
    if (!m_disposed)
        notifyListeners();
}

// The new config is stored before the callback runs, so a callback that reads the provider sees
// the new values. Listeners are not notified here; callers that need it call notify themselves.
void SyncProvider::setConfig(SyncConfig config)
{
    m_config = std::move(config);
    if (m_deps.onConfigChanged)
        m_deps.onConfigChanged(m_config);
}

void SyncProvider::setProgress(const QString &message)
{
    m_progressMessage = message;
    notify();
}

// The permission check comes before any state changes, so a refused caller leaves the status and
// last error as they were. A login bootstrap skips it; otherwise allowOperator lowers the demand
// from administration to operate.
QCoro::Task<SyncResult> SyncProvider::syncAll(bool allowOperator, bool isLoginBootstrap)
{
    if (!isLoginBootstrap)
        m_deps.operatorSession.requirePermission(
            allowOperator ? OperatorPermission::operate : OperatorPermission::administration);
    // There is no suspension point between this test and the assignment of inProgress below, so
    // two callers on the event loop cannot both pass. The one that loses gets a failure result,
    // but its wish is kept in m_syncRequested.
    if (m_status == SyncStatusState::inProgress) {
        m_syncRequested = true;
        co_return SyncResult::failure(runInProgressText);
    }
    m_status = SyncStatusState::inProgress;
    m_progressMessage = SyncProvider::connectingText;
    m_lastError.reset();
    notify();

    SyncResult result = co_await runSteps();
    m_progressMessage.reset();
    // Serves requests that arrived during this run. When the background loop started the run,
    // m_backgroundSyncRunning is set and the loop tests the flag itself; starting another here
    // would be redundant.
    if (m_syncRequested && !m_backgroundSyncRunning && !m_disposed)
        requestBackgroundSync();
    co_return result;
}

// Publishes an outcome in one go: result, error and status are all set before notify, so listeners
// never see a finished status beside the previous run's error. Leaving inProgress here also frees
// the slot that syncAll tests.
SyncResult SyncProvider::endRun(SyncResult result)
{
    m_lastResult = result;
    m_lastError = result.isSuccess ? std::nullopt : result.error;
    m_status = result.isSuccess ? SyncStatusState::success : SyncStatusState::failure;
    m_progressMessage.reset();
    notify();
    return result;
}

QCoro::Task<SyncResult> SyncProvider::runSteps()
{
    // The text is carried out of the handlers in this variable because C++ does not allow co_await
    // inside a catch block, and the failure paths await a fresh count.
    std::optional<QString> failure;
    bool blocked = false;
    try {
        blocked = m_deps.catalog.isRemoteSyncBlocked();
    } catch (const std::exception &error) {
        failure = runFailureText(error);
    }
    if (failure) {
        co_await refreshPendingSalesCount();
        co_return endRun(SyncResult::failure(*failure));
    }
    if (blocked) {
        co_await refreshPendingSalesCount();
        co_return endRun(SyncResult::failure(remoteSyncBlockedText));
    }

    // Runs before the configuration test because logging in with a pending account can itself
    // supply the tokens that make m_config configured.
    co_await syncPendingAccounts();
    if (!m_config.isConfigured()) {
        co_await refreshPendingSalesCount();
        co_return endRun(SyncResult::failure(QStringLiteral("ERROR_SERVER_UNCONFIGURED")));
    }
    // These three belong to a single run. uploadSales skips sales on the strength of the held
    // sets, so an entry left from an earlier run would keep back a sale whose product or customer
    // has since gone through.
    m_waiting.clear();
    m_heldProducts.clear();
    m_heldCustomers.clear();
    try {
        // The company first: products and sales go to its branch. Its failures stay in the last
        // error and do not stop the run; a backend that does not answer does.
        if (m_deps.operatorSession.canAdminister())
            co_await followBackendIssuer();
        const QMap<QString, QString> productIds = co_await uploadProducts();
        co_await downloadCatalog();
        const std::optional<QList<Customer>> backendCustomers = co_await downloadCustomers();
        // Has to come last: it needs the product ids returned by the upload and the customer list
        // just downloaded.
        co_await uploadSales(productIds, backendCustomers);
    } catch (const std::exception &error) {
        failure = runFailureText(error);
    }
    if (failure) {
        // Does by hand what endRun does, so that the entries gathered in m_waiting before the
        // failure are kept with it. Sales already accepted in this run stay marked as synced.
        m_lastResult = SyncResult::failure(*failure);
        m_lastResult->waiting = m_waiting;
        m_lastError = failure;
        m_status = SyncStatusState::failure;
        m_progressMessage.reset();
        co_await refreshPendingSalesCount();
        notify();
        // A copy: handing the member itself over would move it out and empty the kept result.
        co_return SyncResult(*m_lastResult);
    }

    m_config = m_config.copyWith({.lastSyncAt = m_deps.clock()});
    // Must precede the success text, since paymentMappingWarning reads the count refreshed here.
    // With 2 such sales the run still succeeds, but its message is the warning instead of
    // SUCCESS_SYNC.
    co_await refreshPendingSalesCount();
    SyncResult success =
        SyncResult::success(paymentMappingWarning().value_or(QStringLiteral("SUCCESS_SYNC")));
    success.waiting = m_waiting;
    co_return endRun(std::move(success));
}

// Registers each waiting account and then tries to log in with it. Either one is enough to mark it
// synced, so an account whose registration fails but whose login works is not left waiting. Errors
// are swallowed at three levels: the registration, the login and the whole list.
QCoro::Task<> SyncProvider::syncPendingAccounts()
{
    try {
        for (const LocalAccount &account : m_deps.accounts.getPendingSyncAccounts()) {
            const QString password = co_await m_deps.accounts.pendingUploadPassword(account);
            std::optional<QString> remoteId;
            try {
                QString baseUrl = m_config.baseUrl();
                const auto created =
                    co_await m_deps.auth.registerUser(account, password, std::move(baseUrl));
                if (created.is_object())
                    remoteId = JsonValues::text(created, "id");
            } catch (const std::exception &) {
            }
            bool authenticated = false;
            // Without a password no login can be tried, so the account is marked synced only if
            // registration returned an id.
            if (!password.isEmpty()) {
                try {
                    QString baseUrl = m_config.baseUrl();
                    const AuthTokens tokens = co_await m_deps.auth.obtainToken(
                        account.email, password, std::move(baseUrl));
                    authenticated = true;
                    // Another account's session is never replaced: the sales of this shop would
                    // go to the account just registered.
                    if (!tokens.access.isEmpty() && !m_config.isConfigured()) {
                        QString ownerBaseUrl = m_config.baseUrl();
                        const std::optional<QString> owner =
                            co_await m_deps.auth.fetchBranchOwnerId(tokens.access,
                                                                    std::move(ownerBaseUrl));
                        // When the owner lookup returns nothing, the owner already in m_config is
                        // kept.
                        SyncConfigChanges changes{.authToken = tokens.access,
                                                  .branchOwnerId =
                                                      owner ? owner : m_config.branchOwnerId()};
                        if (!tokens.refresh.isEmpty())
                            changes.refreshToken = tokens.refresh;
                        // Lives until the end of this block and so covers setConfig, during which
                        // isConnecting can report that the identity is being changed.
                        const IdentityWrite writing(m_identityWrites);
                        setConfig(m_config.copyWith(changes));
                    }
                } catch (const std::exception &) {
                }
            }
            // Neither step worked, so the account stays pending for a later run. When only the
            // login worked there is no remote id, and the account is marked under its own id.
            if (!remoteId && !authenticated)
                continue;
            m_deps.accounts.markAccountSynced(account.id, remoteId.value_or(account.id));
        }
    } catch (const std::exception &) {
        // The accounts wait for the next run; the sales must not.
    }
}

// Logs the reason and adds it to m_waiting, which runSteps attaches to the result. It does not
// touch m_heldProducts or m_heldCustomers: a caller whose item must also stop sales has to insert
// the id there itself.
void SyncProvider::holdBack(const QString &what, const QString &why)
{
    const QString entry = what + QStringLiteral(": ") + why;
    AppLogger::instance().warning(QStringLiteral("SYNC"), QStringLiteral("Aguarda: ") + entry);
    m_waiting.append(entry);
}

// Returns a map from the id a product had when read here to its backend id, for uploadSales to
// rewrite sale lines. A local "p1" accepted as "77" adds p1 -> 77 and is announced through
// productRekeyed; one accepted under its own id is mapped to itself and not announced.
QCoro::Task<QMap<QString, QString>> SyncProvider::uploadProducts()
{
    setProgress(QStringLiteral("Enviando produtos alterados..."));
    const QList<Product> pending = m_deps.catalog.getPendingSyncProducts();
    if (pending.isEmpty())
        co_return {};
    // The call is given its own copies, so it keeps the values m_config had at this moment even if
    // a sign-in or clearSession replaces the config while it is suspended.
    QString base = m_config.baseUrl();
    std::optional<QString> owner = m_config.branchOwnerId();
    QString token = m_config.authToken().value_or(QString());
    const ProductUpload upload = co_await m_deps.remote.pushProducts(
        std::move(base), std::move(owner), pending, std::move(token));
    QMap<QString, QString> ids;
    for (const Product &product : pending) {
        std::optional<QString> why;
        if (upload.refusals.contains(product.id())) {
            why = upload.refusals.value(product.id());
        } else if (upload.backendIds.contains(product.id())) {
            const QString backendId = upload.backendIds.value(product.id());
            // A product the store cannot move waits alone; the backend holds it already and the
            // next run finds it there by its barcode.
            try {
                // Done before the map entry, so a product the store refuses to mark gets no
                // mapping and lands in m_heldProducts, which keeps its sales back.
                m_deps.catalog.markProductSynced(product.id(), backendId);
                ids.insert(product.id(), backendId);
                if (product.id() != backendId)
                    productRekeyed(product.id(), backendId);
            } catch (const std::exception &error) {
                why = displayTextOf(error);
            }
        }
        if (why) {
            // Held under the id the pending product had, the one looked for in the sale lines by
            // uploadSales.
            m_heldProducts.insert(product.id());
            holdBack(productLabel(product), *why);
        }
    }
    co_return ids;
}

void SyncProvider::productRekeyed(const QString &oldId, const QString &newId)
{
    if (!onProductRekeyed)
        return;
    // The product itself is already re-keyed; a favourite or a photo left behind is not worth
    // failing the run for.
    try {
        onProductRekeyed(oldId, newId);
    } catch (const std::exception &error) {
        AppLogger::instance().warning(
            QStringLiteral("SYNC"),
            QStringLiteral("Favoritos ou foto do produto não acompanharam o novo código: ") +
                displayTextOf(error));
    }
}

QCoro::Task<> SyncProvider::downloadCatalog()
{
    setProgress(QStringLiteral("Atualizando catálogo de produtos..."));
    QString base = m_config.baseUrl();
    // The whole download is linked before any page is written, because duplicate barcodes have to
    // be looked for across all products and not just within one page.
    const QList<Product> products =
        linkCatalogToLocal(co_await m_deps.remote.fetchProducts(std::move(base)));
    // A page at a time, each in its own transaction, the event loop turning in between: a large
    // catalog never holds the counter. A run cut short leaves pages the next run writes again.
    constexpr std::chrono::milliseconds noDelay(0);
    // With a page of 500, 1200 products are written from 0, 500 and 1000; mid() shortens the last
    // page to the 200 that remain.
    for (qsizetype first = 0; first < products.size(); first += catalogWritePage) {
        if (first > 0)
            co_await QCoro::sleepFor(noDelay);
        storeCatalog(products.mid(first, catalogWritePage));
    }
}

// Returns the products that may be saved, after giving local products their backend id where the
// barcode shows they are the same. Say local L1 has barcode 789 and the download brings D5 with
// 789: L1 is linked to D5 and D5 is kept. If the download holds L1 as well, D5 is a second copy
// and is dropped.
QList<Product> SyncProvider::linkCatalogToLocal(const QList<Product> &products)
{
    QStringList ids;
    for (const Product &product : products)
        ids.append(product.id());
    const QSet<QString> downloaded(ids.cbegin(), ids.cend());
    QSet<QString> known;
    for (const Product &product : m_deps.catalog.getProductsByIds(ids))
        known.insert(product.id());
    QSet<QString> newBarcodes;
    QList<Product> kept;
    for (const Product &product : products) {
        const QString barcode = product.barcode().trimmed();
        // A product stored under this id needs no linking, and one without a barcode has nothing
        // to be matched by, so both go straight to the save.
        if (known.contains(product.id()) || barcode.isEmpty()) {
            kept.append(product);
            continue;
        }
        const std::optional<Product> local =
            m_deps.catalog.findBarcodeConflict(barcode, product.id());
        // The backend holds the barcode twice: the copy this computer has stays the only one.
        if (newBarcodes.contains(barcode) || (local && downloaded.contains(local->id()))) {
            AppLogger::instance().warning(
                QStringLiteral("SYNC"),
                QStringLiteral("Produto repetido no Pellacorda Web ignorado: ") +
                    productLabel(product));
            continue;
        }
        // Recorded before the link is tried, so if the link fails, a second new product with the
        // same barcode is skipped rather than tried against the same local row.
        newBarcodes.insert(barcode);
        if (local) {
            try {
                m_deps.catalog.linkProduct(local->id(), product.id());
                productRekeyed(local->id(), product.id());
            } catch (const std::exception &error) {
                holdBack(productLabel(product), displayTextOf(error));
                // Leaves the product out of the list, since saving it would put a second product
                // with this barcode beside the local one that could not be linked.
                continue;
            }
        }
        kept.append(product);
    }
    return kept;
}

void SyncProvider::storeCatalog(const QList<Product> &products)
{
    try {
        m_deps.catalog.saveProducts(products);
        return;
    } catch (const std::exception &) {
        // One at a time, so that only the products the store refuses wait.
    }
    for (const Product &product : products) {
        try {
            m_deps.catalog.saveProducts({product});
        } catch (const std::exception &error) {
            // Reported but not added to m_heldProducts, so sales of this product are still sent.
            holdBack(productLabel(product), displayTextOf(error));
        }
    }
}

// An empty optional means the list could not be read, an empty list that the backend has no
// customers. matchSaleCustomers depends on the difference: the first forbids creating customers,
// the second allows it.
QCoro::Task<std::optional<QList<Customer>>> SyncProvider::downloadCustomers()
{
    setProgress(QStringLiteral("Atualizando clientes..."));
    QList<Customer> customers;
    try {
        QString baseUrl = m_config.baseUrl();
        customers = co_await m_deps.remote.fetchCustomers(std::move(baseUrl));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!customers.isEmpty()) {
        try {
            // A failure to save is passed over, because the matching of sales works from the
            // returned list and not just from the stored rows.
            m_deps.customers.saveAll(customers);
        } catch (const std::exception &) {
        }
    }
    co_return customers;
}

// Gives each sale's customer a backend id, trying in turn: an id the backend already knows, an
// earlier link, the document, the undocumented match, and finally creation. The returned map is
// keyed by the customer id as the sale carries it; customers that fail go into m_heldCustomers.
QCoro::Task<QMap<QString, QString>>
SyncProvider::matchSaleCustomers(const QList<Sale> &sales,
                                 const std::optional<QList<Customer>> &backendCustomers)
{
    QSet<QString> backendIds;
    QMap<QString, QString> idByDocument;
    for (const Customer &customer : backendCustomers.value_or(QList<Customer>())) {
        backendIds.insert(customer.id());
        const QString document = normalizedDocument(customer.cpfCnpj().value_or(QString()));
        // Insert replaces an earlier entry, so if two backend customers share a document the later
        // one in the list is used.
        if (!document.isEmpty())
            idByDocument.insert(document, customer.id());
    }
    QMap<QString, QString> customerIds;
    // An undocumented backend customer is matched once, and only while no customer of this
    // computer is linked to it.
    const auto undocumentedTwin = [&](const Customer &customer) -> std::optional<QString> {
        // Ids already given out in this run. Two local customers named "Ana", both without
        // document, phone or e-mail, therefore cannot both take the same backend "Ana".
        const QList<QString> claimed = customerIds.values();
        for (const Customer &candidate : backendCustomers.value_or(QList<Customer>())) {
            if (!sameUndocumentedPerson(customer, candidate) || claimed.contains(candidate.id()))
                continue;
            const std::optional<Customer> stored = m_deps.customers.getCustomerById(candidate.id());
            if (!stored || !hasText(stored->originalId()))
                return candidate.id();
        }
        return std::nullopt;
    };

    QSet<QString> &held = m_heldCustomers;
    for (const Sale &sale : sales) {
        const QString localId = sale.customerId().value_or(QString()).trimmed();
        // Skips sales without a customer and customers already settled by an earlier sale, so a
        // customer with five sales is looked up, created or reported once.
        if (localId.isEmpty() || customerIds.contains(localId) || held.contains(localId))
            continue;
        std::optional<Customer> customer = m_deps.customers.getCustomerById(localId);
        // Linked here before: the backend holds it under this id.
        const bool linkedHere = customer && hasText(customer->originalId()) &&
                                customer->originalId()->trimmed() != localId;
        if (backendIds.contains(localId) || linkedHere) {
            customerIds.insert(localId, localId);
            continue;
        }
        if (!customer && hasText(sale.customerName()))
            customer = customerOfSale(sale, localId);
        // Creating customers without having seen the backend's list could duplicate those it
        // already has, so the customer waits, and its sales with it.
        if (!backendCustomers) {
            held.insert(localId);
            holdBack(customerLabel(customer ? customer->name() : localId),
                     QStringLiteral("a lista de clientes do Pellacorda Web não pôde ser lida; "
                                    "nenhum cliente foi criado nesta sincronização."));
            continue;
        }
        // The document recorded on the sale takes precedence over the one in the customer's row.
        QString document = normalizedDocument(sale.customerDocument().value_or(QString()));
        if (document.isEmpty() && customer)
            document = normalizedDocument(customer->cpfCnpj().value_or(QString()));
        // Empty documents were never put in the map, so an empty one finds nothing here and moves
        // on to the undocumented match.
        QString backendId = idByDocument.value(document);
        if (backendId.isEmpty() && document.isEmpty() && customer)
            backendId = undocumentedTwin(*customer).value_or(QString());
        if (backendId.isEmpty()) {
            // Neither a stored row nor a name on the sale: there is nothing to create from. The
            // customer is not held, so the sale goes up with its customer id unchanged.
            if (!customer)
                continue;
            QList<Customer> toCreate;
            toCreate.append(*customer);
            QString base = m_config.baseUrl();
            std::optional<QString> owner =
                hasText(sale.branchOwnerId()) ? sale.branchOwnerId() : m_config.branchOwnerId();
            QString token = m_config.authToken().value_or(QString());
            const QMap<QString, QString> created = co_await m_deps.multiBranch.ensureCustomersOnWeb(
                std::move(base), std::move(owner), std::move(toCreate), std::move(token));
            backendId = created.value(localId).trimmed();
        }
        // customer is certain to be set here, since an empty backendId without a customer has
        // already left the loop above.
        if (backendId.isEmpty()) {
            held.insert(localId);
            holdBack(customerLabel(customer->name()), customerNotOnWebText(customer->name()));
            continue;
        }
        customerIds.insert(localId, backendId);
        // Lets a later sale that already carries the backend id pass the first test instead of
        // being matched or created again.
        backendIds.insert(backendId);
        // Kept against the local customer, so that it is never created again and the download
        // brings it back into the same row.
        try {
            m_deps.customers.linkToBackend(localId, backendId);
        } catch (const std::exception &error) {
            // The match stands even if the link cannot be stored: customerIds already has the
            // entry, so the sale is still sent with the right customer.
            AppLogger::instance().warning(QStringLiteral("SYNC"), displayTextOf(error));
        }
    }
    co_return customerIds;
}

// Sends sales one by one and marks each as soon as it is accepted, so a run cut off at the third
// sale does not send the first two again.
QCoro::Task<> SyncProvider::uploadSales(const QMap<QString, QString> &productIds,
                                        const std::optional<QList<Customer>> &backendCustomers)
{
    setProgress(QStringLiteral("Enviando vendas pendentes..."));
    QList<Sale> eligible;
    // Read before customers are linked, so these copies keep the ids that customerIds and
    // m_heldCustomers use as keys, even if linking changes the stored rows.
    for (const Sale &sale : m_deps.sales.getPendingSales()) {
        if (isEligibleForUpload(sale))
            eligible.append(sale);
    }
    const QMap<QString, QString> customerIds =
        co_await matchSaleCustomers(eligible, backendCustomers);

    for (const Sale &sale : eligible) {
        const QString localCustomer = sale.customerId().value_or(QString()).trimmed();
        // Waits with the customer or product it needs, which the run already named.
        const bool needsHeldProduct =
            std::any_of(sale.items().cbegin(), sale.items().cend(), [this](const SaleItem &line) {
                return m_heldProducts.contains(line.productId());
            });
        if (needsHeldProduct || m_heldCustomers.contains(localCustomer))
            continue;
        SaleChanges changes;
        // A customer missing from the map, or a sale without one, leaves customerId unset in the
        // changes.
        if (customerIds.contains(localCustomer))
            changes.customerId = customerIds.value(localCustomer);
        if (!productIds.isEmpty()) {
            QList<SaleItem> lines;
            // Lines whose product was not part of this run's upload are copied as they are. With
            // p1 -> 77, a sale of p1 and p9 is sent with 77 and p9.
            for (const SaleItem &line : sale.items())
                lines.append(productIds.contains(line.productId())
                                 ? line.copyWith(productIds.value(line.productId()))
                                 : line);
            changes.items = lines;
        }
        QList<Sale> toSend;
        toSend.append(sale.copyWith(changes));
        QString base = m_config.baseUrl();
        // The sale's own branch comes first; the session's branch serves sales that recorded none.
        std::optional<QString> owner =
            hasText(sale.branchOwnerId()) ? sale.branchOwnerId() : m_config.branchOwnerId();
        int accepted = 0;
        try {
            accepted = co_await m_deps.remote.pushSales(std::move(base), std::move(owner),
                                                        std::move(toSend));
        } catch (const StateError &error) {
            // Holds back this sale alone; it stays pending and the loop goes on to the next.
            holdBack(QStringLiteral("Venda ") + sale.id(), displayTextOf(error));
            continue;
        } catch (const SyncServerFailure &) {
            // Passed on to runSteps, which ends the run: the trouble lies with the server and not
            // with this sale, so trying the remaining ones is pointless.
            throw;
        } catch (const SyncError &error) {
            // Refused for what it holds: the other sales still go.
            if (error.message() != QStringLiteral("ERROR_SYNC_FAILED"))
                throw;
            holdBack(QStringLiteral("Venda ") + sale.id(),
                     QStringLiteral("recusada pelo Pellacorda Web."));
            continue;
        }
        // Exactly one sale was sent, so any other count means it was not confirmed. The throw
        // stands outside the try block above, so its StateError handler does not turn it into a
        // held sale: the run ends with the sale unmarked.
        if (accepted != 1)
            throw StateError(saleNotConfirmedText);
        m_deps.sales.markSalesAsSynced(QStringList{sale.id()});
    }
}

QCoro::Task<> SyncProvider::refreshPendingSalesCount()
{
    // The provider may be destroyed while the counts are being read, so no member may be touched
    // after the await until this pointer has been tested.
    const QPointer<SyncProvider> self(this);
    // Numbers the calls so that a slow one cannot overwrite newer counts: if calls 4 and 5 overlap
    // and 4 finishes last, it sees 5 in the member and returns.
    const int request = ++m_pendingCountRequests;
    try {
        const PendingSaleCounts pending = co_await m_deps.sales.readPendingSaleCounts();
        // Gone, or overtaken by a newer count, which notifies in its turn.
        if (!self || request != m_pendingCountRequests)
            co_return;
        m_pendingSalesCount = pending.pending;
        m_paymentMappingPendingCount = pending.needingPaymentMapping;
        m_cancellationPendingCount = pending.cancelled;
        m_surchargePendingCount = pending.withSurcharge;
        m_pendingAccountsCount = int(m_deps.accounts.getPendingSyncAccounts().size());
    } catch (const std::exception &) {
        // The counters keep what was read before the failure.
    }
    if (self)
        notify();
}

// Any number of requests made during a run collapse into one flag. If the loop is running it tests
// the flag after its run; if a direct syncAll is running, that call starts the loop when it ends.
void SyncProvider::requestBackgroundSync()
{
    if (m_disposed)
        return;
    m_syncRequested = true;
    if (m_backgroundSyncRunning || m_status == SyncStatusState::inProgress)
        return;
    m_backgroundSyncRunning = true;
    runDetached(flushBackgroundSync());
}

QCoro::Task<> SyncProvider::flushBackgroundSync()
{
    try {
        do {
            // Cleared before the run and not after it, so a request made while the run is under
            // way survives and brings another turn.
            m_syncRequested = false;
            co_await refreshPendingSalesCount();
            if (m_disposed || !canSyncWithCloud())
                break;
            // Another run took the slot while the counts were being read. The flag is set again so
            // that syncAll, on finishing that run, starts the background loop anew.
            if (m_status == SyncStatusState::inProgress) {
                m_syncRequested = true;
                break;
            }
            co_await syncAll(true);
        } while (m_syncRequested && !m_disposed);
    } catch (...) {
        // Without this reset requestBackgroundSync would take the loop to be still running and
        // never start another.
        m_backgroundSyncRunning = false;
        throw;
    }
    m_backgroundSyncRunning = false;
}

void SyncProvider::startAutoSync()
{
    if (m_disposed || !canSyncWithCloud())
        return;
    m_autoSyncTimer.start();
}

void SyncProvider::stopAutoSync()
{
    m_autoSyncTimer.stop();
}

// Coroutines already suspended are not cancelled. They resume, and the m_disposed tests keep them
// from notifying or starting more background work; the flag is never cleared here, so disposal is
// final.
void SyncProvider::dispose()
{
    m_disposed = true;
    m_autoSyncTimer.stop();
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

// Stores the account's branches and returns the one the session is to use. When nothing can be
// bound (sync blocked, list not read, or no branches) the owner from the credentials is returned
// unchanged.
QCoro::Task<std::optional<QString>>
SyncProvider::bindLoginBranches(const AuthCredentials &credentials)
{
    std::optional<QString> owner = credentials.branchOwnerId;
    if (m_deps.catalog.isRemoteSyncBlocked())
        co_return owner;
    std::optional<QList<Issuer>> branches;
    // In this case the credentials already carry the branch, which is taken as the whole list
    // without another request.
    if (credentials.accessType == 2 && credentials.branchOwner) {
        branches = QList<Issuer>{*credentials.branchOwner};
    } else {
        QString baseUrl = m_config.baseUrl();
        branches =
            co_await m_deps.branches.fetchBranches(std::move(baseUrl), credentials.accessToken);
    }
    // A failed exchange says nothing about the account: the local copies stay.
    if (!branches)
        co_return owner;
    if (branches->isEmpty()) {
        m_availableBranches.clear();
        const std::optional<Issuer> active = m_deps.issuers.getActiveIssuer();
        // The list was read and is empty, so a synced local issuer no longer has a counterpart. An
        // active issuer in another state has its data left alone.
        if (active && active->syncStatus == IssuerSyncStatus::synced)
            m_deps.issuers.clearAllIssuers();
        co_return owner;
    }
    m_availableBranches = *branches;
    QString bound;
    if (credentials.accessType == 2 && credentials.branchOwner) {
        bound = branches->first().id;
    } else {
        const std::optional<Issuer> active = m_deps.issuers.getActiveIssuer();
        const auto listed = [&branches](const QString &id) {
            return std::any_of(branches->cbegin(), branches->cend(),
                               [&id](const Issuer &branch) { return branch.id == id; });
        };
        // Keeps the branch in use if the account still has it, then the owner from the
        // credentials, then the first listed. With branches A and B, active B stays B; with active
        // X and owner A the result is A. first() is valid because the empty list returned earlier.
        if (active && listed(active->id))
            bound = active->id;
        else if (hasText(owner))
            bound = *owner;
        else
            bound = branches->first().id;
    }
    m_deps.issuers.saveBranches(*branches, bound);
    co_return bound;
}

// Returns whether the sign-in worked; the reason for a failure goes into m_lastError instead of
// being thrown. If the credentials are refused, m_config keeps its previous values, though both
// remembered e-mails are already cleared.
QCoro::Task<bool> SyncProvider::authenticateApi(QString email, QString password)
{
    m_connectedEmail.reset();
    m_lastLoginEmail.reset();
    // This is the status syncAll tests, so a run asked for during sign-in is turned away until the
    // credentials and branch are in place.
    m_status = SyncStatusState::inProgress;
    m_progressMessage = SyncProvider::connectingText;
    m_lastError.reset();
    m_signingIn = true;
    notify();

    std::optional<QString> failure;
    try {
        QString baseUrl = m_config.baseUrl();
        const AuthCredentials credentials =
            co_await m_deps.remote.fetchCredentials(email, password, std::move(baseUrl));
        std::optional<QString> owner = credentials.branchOwnerId;
        // A backend that stopped answering is not asked for the branches too.
        if (!credentials.backendStoppedAnswering) {
            try {
                owner = co_await bindLoginBranches(credentials);
            } catch (const std::exception &) {
                // The branches are learned again at the next login or refresh.
            }
        }
        SyncConfigChanges changes{.authToken = credentials.accessToken, .branchOwnerId = owner};
        if (!credentials.refreshToken.isEmpty())
            changes.refreshToken = credentials.refreshToken;
        const QString account = trimmedLower(email);
        m_lastLoginEmail = account;
        // Without a branch owner the account counts as the last login but not as connected.
        if (hasText(owner))
            m_connectedEmail = account;
        // Precedes the session write below, which reads the branch and address back from m_config.
        // The e-mail is stored trimmed and in lower case because tryRestoreSession compares it in
        // that form.
        setConfig(m_config.copyWith(changes));
        if (!credentials.refreshToken.isEmpty())
            runDetached(m_deps.sessionStore.write({.email = account,
                                                   .refreshToken = credentials.refreshToken,
                                                   .branchOwnerId = m_config.branchOwnerId(),
                                                   .baseUrl = m_config.baseUrl()}));
        if (canSyncWithCloud())
            startAutoSync();
        else
            stopAutoSync();
    } catch (const std::exception &error) {
        failure = runFailureText(error);
    }
    m_signingIn = false;
    m_progressMessage.reset();
    if (failure) {
        m_lastError = failure;
        m_status = SyncStatusState::failure;
        notify();
        co_return false;
    }
    m_status = SyncStatusState::idle;
    notify();
    co_return true;
}

// Brings back a remembered session without a password. It returns true only once the config has
// been replaced; a missing snapshot, another e-mail, a failed renewal or disposal along the way
// gives false and leaves m_lastError untouched.
QCoro::Task<bool> SyncProvider::tryRestoreSession(QString email)
{
    // Without an e-mail there is no way to tell whose session is remembered.
    if (m_disposed || m_restoringSession || m_config.isConfigured() || email.trimmed().isEmpty())
        co_return false;
    m_restoringSession = true;
    notify();

    bool restored = false;
    try {
        const std::optional<SyncSessionSnapshot> snapshot = co_await m_deps.sessionStore.read();
        if (snapshot && !m_disposed && snapshot->email == trimmedLower(email)) {
            // Uses the address saved with the session and not the one in m_config, because the
            // refresh token was issued there.
            const std::optional<QString> access =
                co_await m_deps.auth.refreshAccessToken(snapshot->refreshToken, snapshot->baseUrl);
            if (!m_disposed && access && !access->isEmpty()) {
                // The remembered branch holds unless a non-empty list shows that it is gone, in
                // which case the first listed takes its place. If the list cannot be read, the
                // session is still restored with this owner.
                std::optional<QString> owner = snapshot->branchOwnerId;
                try {
                    const std::optional<QList<Issuer>> branches =
                        co_await m_deps.branches.fetchBranches(snapshot->baseUrl, *access);
                    if (!m_disposed && branches && !branches->isEmpty()) {
                        m_availableBranches = *branches;
                        const bool listed =
                            owner && std::any_of(branches->cbegin(), branches->cend(),
                                                 [&owner](const Issuer &branch) {
                                                     return branch.id == *owner;
                                                 });
                        const QString bound = listed ? *owner : branches->first().id;
                        m_deps.issuers.saveBranches(*branches, bound);
                        owner = bound;
                    }
                } catch (const std::exception &) {
                }
                // Tested again because the provider may have been disposed while the branches were
                // being fetched.
                if (!m_disposed) {
                    SyncConfigChanges changes{.baseUrl = snapshot->baseUrl,
                                              .authToken = *access,
                                              .refreshToken = snapshot->refreshToken,
                                              .branchOwnerId = owner};
                    setConfig(m_config.copyWith(changes));
                    m_connectedEmail = snapshot->email;
                    m_lastLoginEmail = snapshot->email;
                    m_lastError.reset();
                    if (onSessionRestored) {
                        try {
                            // Awaited before any sync is requested, so whatever the callback
                            // prepares is done before the first run. Its failure does not undo the
                            // restored session.
                            co_await onSessionRestored();
                        } catch (const std::exception &) {
                        }
                    }
                    if (canSyncWithCloud()) {
                        startAutoSync();
                        requestBackgroundSync();
                    } else {
                        stopAutoSync();
                    }
                    restored = true;
                }
            }
        }
    } catch (const std::exception &) {
    }
    m_restoringSession = false;
    notify();
    co_return restored;
}

// Forgets the session in memory and in the store, whose clearing is not awaited. An expired
// session ends as a failure with its error shown, a deliberate sign-out as idle. The config
// returns to the default address, so a caller that wants another must set it afterwards.
void SyncProvider::clearSession(bool expired)
{
    stopAutoSync();
    runDetached(m_deps.sessionStore.clear());
    m_connectedEmail.reset();
    m_lastLoginEmail.reset();
    m_lastResult.reset();
    m_progressMessage.reset();
    m_availableBranches.clear();
    m_salespersons.clear();
    m_lastError =
        expired ? std::optional<QString>(QStringLiteral("ERROR_SESSION_EXPIRED")) : std::nullopt;
    m_status = expired ? SyncStatusState::failure : SyncStatusState::idle;
    setConfig(SyncConfig(m_deps.defaultBaseUrl));
    notify();
}

void SyncProvider::updateAccessToken(const QString &token)
{
    const QString trimmed = token.trimmed();
    // A blank token is ignored, so a failed renewal cannot wipe the one in use.
    if (m_disposed || trimmed.isEmpty())
        return;
    setConfig(m_config.copyWith({.authToken = trimmed}));
}

void SyncProvider::updateConfig(const QString &baseUrl)
{
    if (!m_deps.operatorSession.canAdminister())
        throw OperatorFailure(adminOnlyConfigText);
    const QString normalized = normalizeBaseUrl(baseUrl);
    const QUrl target(normalized);
    // Comes before clearSession, so an address refused here leaves the session and the config as
    // they were.
    requireSecureTransport(target);
    // The tokens and the remembered session belong to the old server.
    if (!isSameOrigin(target, QUrl(normalizeBaseUrl(m_config.baseUrl()))))
        clearSession(false);
    // Has to follow clearSession, which puts the default address back and would overwrite the new
    // one. A change of path on the same origin keeps the session.
    setConfig(m_config.copyWith({.baseUrl = normalized}));
    notify();
}

QCoro::Task<int> SyncProvider::importCatalogFromJson(QString text)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    const QList<Product> products = m_deps.files.parseProductsFromJson(text);
    // Saved in one call, without the paging or product-by-product retry of the catalog download,
    // so an error from the store reaches the caller. An empty list skips the save and gives 0.
    if (!products.isEmpty())
        m_deps.catalog.saveProducts(products);
    co_return int(products.size());
}

QCoro::Task<QString> SyncProvider::exportSalesToCsv()
{
    return exportSales(SalesExportFormat::csv);
}

QCoro::Task<QString> SyncProvider::exportSalesToJson()
{
    return exportSales(SalesExportFormat::json);
}

QCoro::Task<QString> SyncProvider::exportSales(SalesExportFormat format)
{
    m_deps.operatorSession.requirePermission(OperatorPermission::administration);
    // Built on the worker as the pages come, so the text is all that is left at the end.
    std::shared_ptr<SalesExportText> text = m_deps.files.startSalesExport(format);
    // The callback holds its own share of the text, so the text outlives this scope for as long as
    // the reader keeps the callback; the local share is used for finish() once every page is in.
    auto appendPage = [text](const QList<Sale> &page) { text->append(page); };
    co_await m_deps.salesHistory.readEverySale(std::move(appendPage));
    co_return text->finish();
}

} // namespace pellacorda
