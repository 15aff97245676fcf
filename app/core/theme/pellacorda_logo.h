#pragma once

#include "core/theme/brand_mark.h"

namespace pellacorda {

// The brand logo: `height` high (at least 45) and 1.748 times as wide.
class PellacordaLogo : public BrandMark
{
    Q_OBJECT
public:
    static constexpr qreal minimumHeight = 45;
    static constexpr qreal aspectRatio = 1.7480267152398299;

    explicit PellacordaLogo(qreal height,
                            PellacordaBrandVariant variant = PellacordaBrandVariant::principal,
                            const QString &label = QStringLiteral("Pellacorda"),
                            QWidget *parent = nullptr);
};

} // namespace pellacorda
