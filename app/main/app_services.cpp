/*
 * Hands the host's messenger to the services that need it and gives the image store its file
 * picker and decoding check; the other members use the header's initialisers.
 */
#include "main/app_services.h"

#include "features/catalog/ui/desktop_image_files.h"

namespace pellacorda {

AppServices::AppServices(engine::BinaryMessenger &messenger)
    : messenger(messenger)
    , sessionProtector(messenger)
    , productionTickets(messenger, preferences, database, sales)
    , documentPrinters(messenger, preferences, issuers, reports, sales)
    , saleReceipts(messenger, preferences, database, sales, issuers)
    , images(
          preferences, [] { return pickImageFile(); }, decodesAsImage)
{
}

} // namespace pellacorda
