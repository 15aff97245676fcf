#pragma once

#include "features/nfce/application/nfce_service.h"
#include "features/nfce/infrastructure/http_nfce_remote_data_source.h"
#include "features/nfce/infrastructure/nfce_file_storage.h"
#include "features/nfce/infrastructure/sqlite_nfce_repository.h"
#include "features/printer/infrastructure/desktop_pdf_viewer.h"

namespace pellacorda {

struct AppServices;

// The electronic invoices: the record store, the backend client on the shared HTTP client with the
// payment-method ids the sync learned, the DANFE and XML files with their own viewer, and the one
// `NfceService` the point of sale and the sales history use.
struct NfceModule
{
    // `services` must have built the database, the HTTP client and the sync.
    explicit NfceModule(AppServices &services);

    SqliteNfceRepository records;
    HttpNfceRemoteDataSource remote;
    DesktopPdfViewer viewer;
    NfceFileStorage files{viewer};
    NfceService service{remote, records, files};
};

} // namespace pellacorda
