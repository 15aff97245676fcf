/*
 * Wraps Qt's event delivery so that an exception thrown by a handler becomes a UI error report
 * naming the event type and the receiver's class. The event then counts as not handled, and the
 * event loop goes on.
 */
#include "host/host_application.h"

#include "engine/unhandled_errors.h"

#include <QEvent>
#include <QMetaEnum>

#include <exception>

namespace pellacorda::host {
namespace {

std::string describeDelivery(QObject *receiver, QEvent *event)
{
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    // Gives null for a type without a name in the enum, such as one registered at run time; the
    // number is printed instead.
    const char *typeName = types.valueToKey(event->type());
    std::string text = "evento ";
    text += typeName ? typeName : std::to_string(int(event->type()));
    text += " para ";
    text += receiver ? receiver->metaObject()->className() : "?";
    return text;
}

} // namespace

HostApplication::HostApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        engine::reportUiError({error.what(), describeDelivery(receiver, event), {}});
    } catch (...) {
        engine::reportUiError({"falha desconhecida", describeDelivery(receiver, event), {}});
    }
    return false;
}

} // namespace pellacorda::host
