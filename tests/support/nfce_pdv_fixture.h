#pragma once

// The point of sale with the NFC-e service on the TLS fake backend and the stores on a database
// file: two units at 21.15 (42.30) of a product the backend knows, in the cart of an open till.
#include "features/nfce/application/nfce_service.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"
#include "support/nfce_client_fixture.h"
#include "support/pdv_fixture.h"
#include "support/recording_pdf_viewer.h"

namespace pellacorda::fixtures {

class NfcePdvFixture : public PdvFixture
{
public:
    inline static const QString productId = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");

    NfcePdvFixture()
    {
        openCash();
        const Product product = stock(productId, 21.15);
        nfcePdv.addItem(product);
        nfcePdv.addItem(product);
    }

    int count(const char *table)
    {
        return database().execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt();
    }

    NfceClientFixture cloud;
    SqliteNfceRepository records{service()};
    RecordingPdfViewer viewer;
    NfceFileStorage files{viewer};
    NfceService nfce{cloud.source, records, files, [this] { return now; }};
    PdvProvider nfcePdv{
        {operatorSession.session, issuers, tickets, receipts, receipts, sales, &nfce},
        [this] { return now; }};
};

} // namespace pellacorda::fixtures
