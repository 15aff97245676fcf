#pragma once

#include <qcoro/qcorotask.h>

namespace pellacorda {

namespace engine {
class EngineHost;
}

// Prepares the process in its fixed, awaited order and then shows the root view in the host's
// window. A failing step ends start-up there: it is logged and the host is told why.
QCoro::Task<> runApplicationStartup(engine::EngineHost &host);

// Starts `runApplicationStartup` without waiting for it; the library entry calls this.
void startApplication(engine::EngineHost &host);

} // namespace pellacorda
