#pragma once

#include "core/theme/brand_mark.h"

namespace pellacorda {

// The brand symbol in white, in a square of `size` (at least 20). The variant is kept for the
// callers; every variant draws the same white symbol.
class PellacordaSymbol : public BrandMark
{
    Q_OBJECT
public:
    static constexpr qreal minimumSize = 20;

    explicit PellacordaSymbol(
        qreal size,
        PellacordaBrandVariant variant = PellacordaBrandVariant::monochromeNegative,
        const QString &label = QStringLiteral("Símbolo Pellacorda"),
        QWidget *parent = nullptr);
};

} // namespace pellacorda
