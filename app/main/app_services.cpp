#include "main/app_services.h"

#include "features/auth/application/administrator_verification.h"
#include "features/catalog/ui/desktop_image_files.h"

namespace pellacorda {

AppServices::AppServices(engine::BinaryMessenger &messenger)
    : operatorSession(administratorVerifier(accounts, authRemote), accessModeStore)
    , sessionProtector(messenger)
    , images(
          preferences, [] { return pickImageFile(); }, decodesAsImage)
{
}

} // namespace pellacorda
