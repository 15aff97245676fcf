#pragma once

// The host's side as the application sees it, recording what start-up asks of it.
#include "engine/engine_host.h"
#include "engine/local_binary_messenger.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace pellacorda::fixtures {

class RecordingEngineHost : public engine::EngineHost
{
public:
    engine::BinaryMessenger &messenger() override { return m_messenger; }
    const std::vector<std::string> &entrypointArguments() const override { return m_arguments; }
    void setRootView(QWidget *view) override { rootView.reset(view); }
    void failStartup(const std::string &reason) override { failures.push_back(reason); }

    std::unique_ptr<QWidget> rootView;
    std::vector<std::string> failures;

private:
    engine::LocalBinaryMessenger m_messenger;
    std::vector<std::string> m_arguments;
};

} // namespace pellacorda::fixtures
