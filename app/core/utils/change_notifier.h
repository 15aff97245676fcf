#pragma once

#include <QObject>

namespace pellacorda {

// An object whose readers rebuild when it announces a change.
class ChangeNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();

protected:
    void notifyListeners() { Q_EMIT changed(); }
};

} // namespace pellacorda
