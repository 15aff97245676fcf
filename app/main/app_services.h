#pragma once

#include "core/config/app_config.h"
#include "core/config/preferences_store.h"
#include "core/network/device_id_store.h"
#include "core/network/postal_code_lookup.h"
#include "core/storage/background_reader.h"
#include "core/storage/database_service.h"
#include "features/auth/application/administrator_verifier.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/auth/application/session_operator_activity_checker.h"
#include "features/auth/infrastructure/http_auth_remote_data_source.h"
#include "features/auth/infrastructure/local_access_mode_store.h"
#include "features/auth/infrastructure/sqlite_auth_repository.h"
#include "features/auth/infrastructure/windows_remembered_access_store.h"
#include "features/auth/infrastructure/windows_session_protector.h"
#include "features/cash_register/infrastructure/sqlite_cash_register_repository.h"
#include "features/catalog/infrastructure/company_logo_store.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/infrastructure/product_photo_store.h"
#include "features/catalog/infrastructure/sqlite_catalog_repository.h"
#include "features/catalog/infrastructure/sqlite_stock_ledger.h"
#include "features/customer/infrastructure/customer_address_lookup.h"
#include "features/customer/infrastructure/sqlite_customer_repository.h"
#include "features/dashboard/infrastructure/sqlite_dashboard_repository.h"
#include "features/issuer/infrastructure/sqlite_issuer_repository.h"
#include "features/pdv/infrastructure/sqlite_pre_sale_repository.h"
#include "features/pdv/infrastructure/sqlite_sale_repository.h"
#include "features/pdv/infrastructure/sqlite_sales_history_reader.h"
#include "features/reports/infrastructure/sqlite_report_repository.h"
#include "features/updater/infrastructure/bitbucket_update_remote_data_source.h"
#include "features/updater/infrastructure/platform_installer_launcher.h"
#include "main/document_printers.h"
#include "main/modules/nfce_module.h"
#include "main/modules/production_ticket_module.h"
#include "main/modules/sync_module.h"

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}

// The long-lived objects start-up builds once and hands to everyone who needs them, in the order
// they are built. They live as long as the window; the provider tree publishes them.
struct AppServices
{
    // `messenger` carries the host's channels and must outlive the services.
    explicit AppServices(engine::BinaryMessenger &messenger);

    // The host's channels, for what speaks to the printers after start-up.
    engine::BinaryMessenger &messenger;
    PreferencesStore preferences;
    DatabaseService database;
    // The heavy reads of the history, dashboard, reports, closed shifts and exports.
    BackgroundReader backgroundReads{database};
    WindowsSessionProtector sessionProtector;
    SqliteAuthRepository accounts{database, sessionProtector};
    HttpAuthRemoteDataSource authRemote;
    LocalAccessModeStore accessModeStore{preferences};
    // Administrators are checked at the sync session's backend and branch.
    OperatorSessionProvider operatorSession{
        makeAdministratorVerifier(accounts, authRemote, cloudAdministratorScope(*this)),
        accessModeStore};
    // Start-up repairs the sales right after the operator session opens.
    SessionOperatorActivityChecker operatorActivity{operatorSession, accounts};
    SqliteStockLedger stockLedger{database};
    SqliteSaleRepository sales{database, stockLedger, operatorActivity, systemClock(),
                               &backgroundReads};
    SqliteSalesHistoryReader salesHistory{database, backgroundReads};
    // Sends the kitchen tickets of the sales in `sales`.
    ProductionTicketModule productionTickets;
    SqlitePreSaleRepository preSales;
    SqliteCatalogRepository catalog{database, systemClock(), &backgroundReads};
    SqliteCashRegisterRepository cashRegister{database, backgroundReads};
    SqliteCustomerRepository customers{database};
    SqliteDashboardRepository dashboard{backgroundReads};
    // The issuing company and its branches; receipts, the cash register and the company screens
    // read the active issuer through it.
    SqliteIssuerRepository issuers{database};
    // The report figures; the cash register, its closing receipt and the reports screen share it.
    SqliteReportRepository reports{database, backgroundReads};
    DocumentPrinters documentPrinters;
    SaleReceiptOutlet saleReceipts;
    // The sales history reprints receipts through a printer of its own.
    SaleReceiptOutlet historyReceipts;
    CustomerAddressLookup customerLookup;
    // The postal-code service as the issuer form asks it.
    PostalCodeLookup postalCodes;
    BitbucketUpdateRemoteDataSource updateSource{AppConfig::updateManifestUrl()};
    std::unique_ptr<InstallerLauncher> installerLauncher = makePlatformInstallerLauncher();
    DeviceIdStore deviceIds{preferences};
    WindowsRememberedAccessStore rememberedAccess{sessionProtector};
    CompanyLogoStore images;
    ProductPhotoStore productPhotos{images};
    PreferencesProductFavoritesStore productFavorites{preferences};
    // The one client of the backend for sync and invoices; it reads the sync's session.
    AuthenticatedHttpClient httpClient{cloudSessionCallbacks(*this)};
    SyncModule sync{*this};
    NfceModule nfce{*this};
};

} // namespace pellacorda
