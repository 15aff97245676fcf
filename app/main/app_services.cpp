#include "main/app_services.h"

#include "features/auth/application/administrator_verification.h"

namespace pellacorda {

AppServices::AppServices(engine::BinaryMessenger &messenger)
    : operatorSession(administratorVerifier(accounts, authRemote), accessModeStore)
    , sessionProtector(messenger)
{
}

} // namespace pellacorda
