/*
 * Names a sale-screen mode; any value but `supermarket` reads as "touch".
 */
#include "features/settings/domain/pdv_mode.h"

namespace pellacorda {

QString pdvModeName(PdvMode mode)
{
    return mode == PdvMode::supermarket ? QStringLiteral("supermarket") : QStringLiteral("touch");
}

} // namespace pellacorda
