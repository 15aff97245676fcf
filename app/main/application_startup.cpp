#include "main/application_startup.h"

#include "engine/engine_host.h"
#include "main/my_app.h"

namespace pellacorda {

void startApplication(engine::EngineHost &host)
{
    host.setRootView(new MyApp());
}

} // namespace pellacorda
