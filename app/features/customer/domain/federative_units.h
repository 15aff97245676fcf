#pragma once

#include <QList>
#include <QString>

namespace pellacorda {

// One of Brazil's 27 federative units: its two-letter code and its Portuguese name.
struct FederativeUnit
{
    QString code;
    QString name;
};

// The 27 units in the order of their names.
const QList<FederativeUnit> &federativeUnits();
bool isFederativeUnitCode(const QString &code);

} // namespace pellacorda
