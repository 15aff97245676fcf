#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace pellacorda {

// Protects small secrets so that only the same user on the same computer reads them back.
class SessionProtector
{
public:
    virtual ~SessionProtector() = default;

    virtual QCoro::Task<QByteArray> protect(QByteArray plain) = 0;
    virtual QCoro::Task<QByteArray> unprotect(QByteArray blob) = 0;
};

} // namespace pellacorda
