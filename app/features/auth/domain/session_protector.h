#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Protects a small block of bytes so that only the same user on the same machine reads it back.
class SessionProtector
{
public:
    virtual ~SessionProtector() = default;

    virtual QCoro::Task<QByteArray> protect(QByteArray plain) = 0;
    virtual QCoro::Task<QByteArray> unprotect(QByteArray protectedBytes) = 0;
};

} // namespace pellacorda
