#pragma once

#include <QVariant>

namespace pellacorda {

// Stored rows reach the domain as maps of variants: a value counts as a number whatever its width.
inline bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace pellacorda
