#pragma once

namespace pellacorda {

namespace engine {
class EngineHost;
}

// Runs the awaited start-up steps and then shows the root view in the host's window.
void startApplication(engine::EngineHost &host);

} // namespace pellacorda
