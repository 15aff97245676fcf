#pragma once

// What the document printers are built with in the tests: the active company as a test sets it,
// a PDF viewer that records what it was asked to open (or cannot start), and receipt PDFs in a
// documents folder of the test's own.
#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/infrastructure/pdf_receipt_writer.h"
#include "support/recording_pdf_viewer.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace pellacorda::fixtures {

class FixedIssuers : public IssuerRepository
{
public:
    std::optional<Issuer> getActiveIssuer() override { return active; }
    QList<Issuer> getAllIssuers() override
    {
        return active ? QList<Issuer>{*active} : QList<Issuer>{};
    }
    void saveIssuer(const Issuer &issuer) override { active = issuer; }

    std::optional<Issuer> active;
};

struct ReceiptPdfFolder
{
    QString receiptFolder() const
    {
        return QDir(documents.path()).filePath(QStringLiteral("Pellacorda/Comprovantes"));
    }
    // The receipt PDFs written so far.
    QStringList files() const
    {
        return QDir(receiptFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir documents;
    PdfReceiptWriter writer{[this] { return documents.path(); }};
};

// A company whose header wraps differently at 32, 40 and 100 columns.
inline Issuer longNamedIssuer()
{
    return Issuer{.name = QStringLiteral("Padaria e Confeitaria Estrela do Amanhecer Ltda"),
                  .document = QStringLiteral("11222333000181"),
                  .stateRegistry = QStringLiteral("110042490114"),
                  .phoneNumber = QStringLiteral("1133334444"),
                  .address = {.street = QStringLiteral("Avenida Presidente Juscelino Kubitschek"),
                              .streetNumber = QStringLiteral("1909"),
                              .district = QStringLiteral("Vila Nova Conceição"),
                              .postalCode = QStringLiteral("04543907"),
                              .city = QStringLiteral("São Paulo"),
                              .state = QStringLiteral("SP")}};
}

} // namespace pellacorda::fixtures
