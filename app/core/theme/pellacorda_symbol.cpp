/*
 * Turns a requested size into a square box, no smaller than the minimum, and passes it to
 * BrandMark with one fixed image.
 */
#include "core/theme/pellacorda_symbol.h"

#include <algorithm>

namespace pellacorda {
namespace {

QSizeF symbolSize(qreal size)
{
    // A size of 12 gives a box of 20 by 20.
    const qreal side = std::max(size, PellacordaSymbol::minimumSize);
    return {side, side};
}

} // namespace

PellacordaSymbol::PellacordaSymbol(qreal size,
                                   PellacordaBrandVariant variant,
                                   const QString &label,
                                   QWidget *parent)
    : BrandMark(QStringLiteral(":/assets/icons/simbolo_branco.svg"),
                symbolSize(size),
                variant,
                label,
                parent)
{
}

} // namespace pellacorda
