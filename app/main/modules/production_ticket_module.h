#pragma once

#include "features/pdv/application/production_order_service.h"
#include "features/pdv/infrastructure/sqlite_production_order_repository.h"
#include "features/printer/infrastructure/spooler_production_order_printer.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"

namespace pellacorda {

// The kitchen tickets of the sales: their store, their printer with a gateway, PDF writer and
// viewer of its own, and the service the point of sale and the sales history send them through.
// Built once at start-up; lives until the process ends.
struct ProductionTicketModule
{
    // All must outlive the module.
    ProductionTicketModule(engine::BinaryMessenger &messenger,
                           PreferencesStore &preferences,
                           DatabaseService &database,
                           SaleRepository &sales)
        : orders(database)
        , gateway(messenger, preferences)
        , printer(gateway)
        , service(printer, orders, sales)
    {
    }

    SqliteProductionOrderRepository orders;
    WindowsPrinterGateway gateway;
    SpoolerProductionOrderPrinter printer;
    ProductionOrderService service;
};

} // namespace pellacorda
