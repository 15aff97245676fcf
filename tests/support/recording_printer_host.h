#pragma once

// The host's printer channel as a recorder: every call is kept, and answered as the test says
// (success with no value until told otherwise).
#include "engine/local_binary_messenger.h"
#include "engine/method_channel.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"

#include <functional>
#include <vector>

namespace pellacorda::fixtures {

struct RecordingPrinterHost
{
    RecordingPrinterHost()
    {
        engine::MethodChannel(messenger, WindowsPrinterGateway::channelName)
            .setMethodCallHandler(
                [this](const engine::MethodCall &call, engine::MethodResult result) {
                    calls.push_back(call);
                    answer(call, result);
                });
    }

    // The methods called, in order.
    std::vector<std::string> methods() const
    {
        std::vector<std::string> names;
        for (const engine::MethodCall &call : calls)
            names.push_back(call.method);
        return names;
    }

    engine::LocalBinaryMessenger messenger;
    std::vector<engine::MethodCall> calls;
    std::function<void(const engine::MethodCall &, const engine::MethodResult &)> answer =
        [](const engine::MethodCall &, const engine::MethodResult &result) { result.success(); };
};

} // namespace pellacorda::fixtures
