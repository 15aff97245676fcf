/*
 * Answers the calls the protector sends through the messenger: the method name is recorded, then
 * the arguments are checked, then the chosen answer decides between a refusal, an empty reply and
 * the byte transformation. A test sets the answer before the call it should affect, and can work
 * out the expected protected bytes without going through the channel.
 */
#pragma once

// The host's secure-session channel as the tests need it: a handler on an in-process messenger
// that "protects" by reversing the bytes behind a marker, and that can be told to refuse or to
// answer nothing. The application's protector talks to it exactly as to the real host.
#include "engine/local_binary_messenger.h"
#include "engine/method_channel.h"
#include "features/auth/infrastructure/windows_session_protector.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pellacorda::fixtures {

class SecureSessionHost
{
public:
    enum class Answer { normal, unavailable, emptyReply };

    SecureSessionHost()
    {
        engine::MethodChannel(messenger, WindowsSessionProtector::channelName)
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         engine::MethodResult result) {
                // Recorded before any check, so refused and unsupported calls are listed too.
                calls.push_back(call.method);
                const auto *bytes = call.arguments.getIf<std::vector<std::uint8_t>>();
                if (!bytes) {
                    result.error("invalid_session", "Dados de sessão inválidos.");
                    return;
                }
                if (answer == Answer::unavailable) {
                    result.error("secure_session_unavailable",
                                 "Não foi possível proteger ou recuperar a sessão.");
                    return;
                }
                if (answer == Answer::emptyReply) {
                    result.success(std::vector<std::uint8_t>{});
                    return;
                }
                std::vector<std::uint8_t> output(bytes->rbegin(), bytes->rend());
                if (call.method == "protect") {
                    output.insert(output.begin(), marker.begin(), marker.end());
                } else if (call.method == "unprotect") {
                    // A value no longer than the marker holds no payload, so the protected form of
                    // empty data is refused as well; the check also keeps the subtraction below
                    // within the bytes.
                    if (bytes->size() <= marker.size()) {
                        result.error("secure_session_unavailable",
                                     "Não foi possível proteger ou recuperar a sessão.");
                        return;
                    }
                    // Reversing the whole value puts the plain bytes first and the reversed marker
                    // last, so dropping the last six restores them: "DPAPI:cba" reads backwards as
                    // "abc:IPAPD" and gives "abc".
                    output.assign(bytes->rbegin(), bytes->rend() - marker.size());
                } else {
                    result.notImplemented();
                    return;
                }
                result.success(output);
            });
    }

    static QByteArray protectedForm(const QByteArray &plain)
    {
        QByteArray reversed(plain);
        std::reverse(reversed.begin(), reversed.end());
        return QByteArray::fromStdString(marker) + reversed;
    }

    inline static const std::string marker = "DPAPI:";
    engine::LocalBinaryMessenger messenger;
    // Declared after the messenger it is built on, since members are initialised in this order.
    WindowsSessionProtector protector{messenger};
    Answer answer = Answer::normal;
    std::vector<std::string> calls;
};

} // namespace pellacorda::fixtures
