// The one symbol the host resolves in the application library.
#include "engine/engine_host.h"
#include "main/application_startup.h"

extern "C" __attribute__((visibility("default"))) void
pellacorda_app_main(pellacorda::engine::EngineHost *host)
{
    pellacorda::startApplication(*host);
}
