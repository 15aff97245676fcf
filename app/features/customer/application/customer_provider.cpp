/*
 * Keeps a list of customers in memory for the management screens and passes writes to the
 * repository. createCustomer() and updateCustomer() supply their checks and the save as a callable
 * to changeCustomer(), which handles permission, reload and error text for both. A successful save
 * is followed by loadCustomers(), so m_customers is replaced from the store rather than patched.
 * filterForManagement() works on that loaded list alone, while the other two queries go to the
 * repository.
 */
#include "features/customer/application/customer_provider.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/customer/domain/customer_repository.h"
#include "features/customer/domain/customer_search_key.h"

#include <QRegularExpression>

namespace pellacorda {
namespace {

// How a failure reads: the kind's prefix in front of the message, or the library's own words.
QString failureText(const std::exception &failure)
{
    const auto *own = dynamic_cast<const PellacordaError *>(&failure);
    return own ? own->text() : QString::fromUtf8(failure.what());
}

// A missing document is checked as an empty string, so BrazilianDocument decides whether it is
// acceptable.
void checkDocument(const Customer &customer)
{
    if (const auto message =
            BrazilianDocument::validationMessage(customer.cpfCnpj().value_or(QString())))
        throw ArgumentError(*message);
}

} // namespace

CustomerProvider::CustomerProvider(OperatorSessionProvider &operatorSession,
                                   CustomerRepository &repository,
                                   QObject *parent)
    : ChangeNotifier(parent), m_operatorSession(operatorSession), m_repository(repository)
{
}

// Notifies twice, once with loading set and the old error cleared, and once with the outcome.
// m_loading is reset before the second notice on both paths, so listeners do not stay in the
// loading state.
void CustomerProvider::loadCustomers()
{
    m_loading = true;
    m_error.reset();
    notifyListeners();
    try {
        m_customers = m_repository.listForManagement();
    } catch (const std::exception &failure) {
        m_loading = false;
        m_error = QStringLiteral("Erro ao carregar clientes: ") + failureText(failure);
        notifyListeners();
        return;
    }
    m_loading = false;
    notifyListeners();
}

void CustomerProvider::fail(const QString &text)
{
    m_error = text;
    notifyListeners();
}

template <typename Write>
void CustomerProvider::changeCustomer(const QString &failurePrefix, Write &&write)
{
    // Stands outside the try so that a refusal passes through without touching m_error or
    // notifying.
    m_operatorSession.requirePermission(OperatorPermission::administration);
    try {
        write();
        // Runs only after write() succeeded. It handles its own failures, so a save whose reload
        // fails still returns normally, with the load error in m_error.
        loadCustomers();
    } catch (const std::exception &failure) {
        fail(failurePrefix + failureText(failure).remove(QStringLiteral("Exception: ")));
        // Rethrown after listeners were told, so the caller also learns that the save failed.
        throw;
    }
}

void CustomerProvider::createCustomer(const Customer &customer)
{
    changeCustomer(QStringLiteral("Erro ao criar cliente: "), [&] {
        checkDocument(customer);
        m_repository.saveCustomer(customer);
    });
}

void CustomerProvider::updateCustomer(const Customer &customer)
{
    changeCustomer(QStringLiteral("Erro ao atualizar cliente: "), [&] {
        // The type rule is judged against the stored customer, not the one passed in, since the
        // latter already carries the new type.
        const std::optional<Customer> stored = m_repository.getCustomerById(customer.id());
        if (!stored)
            throw StateError(QStringLiteral("Cliente não encontrado."));
        const QString type = customer.registrationType();
        if (!stored->allowsRegistrationType(type))
            throw ArgumentError(QStringLiteral("Não é possível mudar a natureza do cadastro."));
        // Anchored and limited to ASCII digits: "123" passes, while an empty or missing value,
        // "12-3" and "ISENTO" do not.
        static const QRegularExpression digits(QRegularExpression::anchoredPattern(u"[0-9]+"));
        if (type == CustomerType::ruralProducer &&
            !digits.match(customer.registration().value(QStringLiteral("inscricao_estadual")))
                 .hasMatch())
            throw ArgumentError(QStringLiteral("Informe a Inscrição Estadual do Produtor Rural."));
        checkDocument(customer);
        m_repository.saveCustomer(customer);
    });
}

QList<Customer> CustomerProvider::listActiveCustomers()
{
    return m_repository.getAllCustomers();
}

QList<Customer> CustomerProvider::searchCustomers(const QString &query)
{
    return m_repository.searchCustomers(query);
}

// An empty search key lets through every loaded customer with the wanted state, in list order.
QList<Customer> CustomerProvider::filterForManagement(const QString &query, bool active) const
{
    const QString key = customerSearchKey(query);
    QList<Customer> found;
    for (const Customer &customer : m_customers) {
        if (customer.isActive() != active)
            continue;
        if (key.isEmpty()) {
            found.append(customer);
            continue;
        }
        const CustomerRegistration &registration = customer.registration();
        // Registration entries that are absent come back empty and cannot contain the non-empty
        // key.
        const QStringList fields{customer.name(),
                                 customer.cpfCnpj().value_or(QString()),
                                 registration.value(QStringLiteral("fantasy_name")),
                                 registration.value(QStringLiteral("cep")),
                                 registration.value(QStringLiteral("city")),
                                 registration.value(QStringLiteral("district"))};
        for (const QString &field : fields) {
            // Both sides go through customerSearchKey, or differently written text would not meet.
            // The break keeps a customer that matches in several fields from being added twice.
            if (customerSearchKey(field).contains(key)) {
                found.append(customer);
                break;
            }
        }
    }
    return found;
}

} // namespace pellacorda
