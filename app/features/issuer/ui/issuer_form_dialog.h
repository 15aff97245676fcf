#pragma once

#include "features/issuer/domain/issuer.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QFrame>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace pellacorda {

class BusyButton;
class ErrorBanner;
class ProviderTree;
struct PublicCompanyData;

// How the issuer form is opened: the issuer to edit, what the signed-in account already told, and
// the mode. Each truth value is false unless set.
struct IssuerFormOptions
{
    std::optional<Issuer> issuer{}; // none enters a new issuer
    std::optional<QString> userEmail{};
    std::optional<QString> userPhone{};
    std::optional<QString> countryCode{}; // the first country when no issuer is given
    bool isOnboarding = false;            // first-registration wording
    // The terminal cannot be used before an issuer exists: no cancel, a logout button, and a
    // save that stays on the form when the cloud step fails.
    bool isMandatory = false;
    bool isEmbedded = false;          // a card inside a page: the form never closes itself
    std::function<void()> onLogout{}; // the "Sair da Conta" button of mandatory mode
    Clock clock = systemClock();      // stamps the issuer's creation and change
};

// The issuer's data as an administrator enters or corrects it: country, person type, names,
// document, tax data, contact and address. Saving stores the issuer through `IssuerProvider` and,
// with a cloud session, sends it to the backend through `IssuerCloud`. The postal-code and CNPJ
// lookups fill fields while the operator goes on typing: a field the operator changed meanwhile
// keeps the operator's text, and an answer that no longer fits the form is dropped.
//
// Reads `IssuerProvider` from the tree, and `IssuerCloud`, `AuthProvider` and `PostalCodeLookup`
// when they are there (without a `PostalCodeLookup` no postal code is looked up).
class IssuerForm : public QFrame
{
    Q_OBJECT
public:
    IssuerForm(ProviderTree &providers, IssuerFormOptions options, QWidget *parent = nullptr);
    ~IssuerForm() override;

    // Drops every lookup still running; a running save goes on, and its end is not shown.
    void closeForm();

    bool isSaving() const { return m_isSaving; }
    bool isLookingUpCompany() const { return m_isLookingUpCompany; }
    bool isLookingUpCep() const { return m_isLookingUpCep; }
    const IssuerFormOptions &options() const { return m_options; }

    // Runs the field rules and saves; what the save button does.
    QCoro::Task<> submit();
    // The postal-code lookup for `text`'s digits, or the postal-code field's.
    QCoro::Task<> lookupCep(std::optional<QString> text = std::nullopt);
    QCoro::Task<> lookupCompany();

Q_SIGNALS:
    // The issuer was stored (and sent, when the cloud step ran and succeeded or is left for
    // later); a dialog closes with the result true.
    void saved();
    // The close button or "Cancelar"/"Configurar Depois": a dialog closes with no result.
    void cancelled();

private:
    // The eleven fields a company lookup fills, in the order of their edit counts.
    enum CompanyField {
        nameField,
        fancyNameField,
        streetField,
        numberField,
        complementField,
        districtField,
        postalCodeField,
        cityField,
        ufField,
        phoneField,
        emailField,
        companyFieldCount
    };
    using EditCounts = std::array<int, companyFieldCount>;

    void buildContent();
    QWidget *buildFields();
    void fillInitialValues();
    void watchCompanyFields();
    bool isBrazil() const;
    bool isCompany() const;
    void setCountry(const QString &code);
    void setPersonType(IssuerPersonType type);
    // Labels, hints, visibility and enabled states for the country, person type and busy flags.
    void refresh();
    void setErrorText(const std::optional<QString> &text);
    void cepChanged();
    void companyDocumentChanged();
    void cepEdited();
    // Sets a company field from a lookup when the value is not blank and the operator has not
    // changed the field since `counts` was taken.
    void fill(CompanyField field, const QString &value, const EditCounts &counts);
    void fillFromCompany(const PublicCompanyData &company, const EditCounts &counts, bool address);
    bool validateFields();
    std::optional<QString> problemOf(QLineEdit *field) const;
    void showProblem(QLineEdit *field, const std::optional<QString> &problem);
    // The issuer the fields describe; `document` and `stateRegistry` are already worked out.
    Issuer buildIssuer(const QString &document, const std::optional<QString> &stateRegistry) const;
    IssuerAddress buildAddress() const;
    void consumePendingOnboarding();
    bool isOpen() const { return !m_closed; }

    ProviderTree &m_providers;
    IssuerFormOptions m_options;

    QString m_countryCode;
    IssuerPersonType m_personType = IssuerPersonType::pj;
    int m_crt = 1;
    double m_aliquotaCredito = 1.0;
    std::optional<QString> m_mainCnae;
    std::optional<QString> m_knownCityLocationId;
    std::optional<QString> m_knownStateLocationId;
    std::optional<QString> m_knownCityName;
    std::optional<QString> m_knownStateCode;
    bool m_isSaving = false;
    bool m_closed = false;
    // The row a first save of a new issuer stored: saving again (after a failed cloud step)
    // replaces it instead of leaving a second company behind.
    std::optional<Issuer> m_storedNewIssuer;

    EditCounts m_editCounts{};
    std::array<QString, companyFieldCount> m_lastFieldTexts;
    int m_companyGeneration = 0;
    int m_cepGeneration = 0;
    int m_addressGeneration = 0;
    bool m_isLookingUpCompany = false;
    bool m_isLookingUpCep = false;
    std::optional<QString> m_pendingCep;
    QString m_lastPostalCodeText;
    QString m_lastDocumentText;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    ErrorBanner *m_errorBanner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QComboBox *m_countryDropdown = nullptr;
    QWidget *m_personTypeChoice = nullptr;
    QAbstractButton *m_pjOption = nullptr;
    QAbstractButton *m_pfOption = nullptr;
    QComboBox *m_crtDropdown = nullptr;
    std::array<QLineEdit *, companyFieldCount> m_companyFields{};
    QLineEdit *m_documentField = nullptr;
    QLineEdit *m_stateRegistryField = nullptr;
    QString m_municipalRegistry; // no field shows it: carried from the edited issuer
    BusyButton *m_cnpjLookupButton = nullptr;
    BusyButton *m_cepLookupButton = nullptr;
    QLabel *m_addressTitle = nullptr;
    QAbstractButton *m_logoutButton = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
    BusyButton *m_saveButton = nullptr;
    // Label, field box and error line of each field, for the texts that follow the country.
    struct FieldParts
    {
        QLabel *label = nullptr;
        QWidget *box = nullptr;
        QLabel *error = nullptr;
    };
    std::vector<std::pair<QLineEdit *, FieldParts>> m_fieldParts;
    FieldParts partsOf(const QLineEdit *field) const;
    QWidget *m_fancyNameBox = nullptr;
    QWidget *m_stateRegistryBox = nullptr;
    QWidget *m_crtBox = nullptr;
};

// The issuer form as a dialog over the screen that opens it.
class IssuerFormDialog : public QDialog
{
    Q_OBJECT
public:
    // Opens the form (window-modal) and completes once it is gone: true after a save, false when
    // it was cancelled or closed.
    static QCoro::Task<bool>
    show(ProviderTree &providers, IssuerFormOptions options, QWidget *parent);
    using QDialog::show;

    IssuerFormDialog(ProviderTree &providers, IssuerFormOptions options, QWidget *parent = nullptr);

    IssuerForm *form() const { return m_form; }

protected:
    void done(int result) override;

private:
    IssuerForm *m_form;
};

} // namespace pellacorda
