/*
 * Turns a requested height into a box of fixed proportions and passes it to BrandMark with the
 * variant's image.
 */
#include "core/theme/pellacorda_logo.h"

#include <algorithm>

namespace pellacorda {
namespace {

QSizeF logoSize(qreal height)
{
    // A height of 30 becomes 45, which makes the box about 78.66 wide.
    const qreal drawnHeight = std::max(height, PellacordaLogo::minimumHeight);
    return {drawnHeight * PellacordaLogo::aspectRatio, drawnHeight};
}

} // namespace

PellacordaLogo::PellacordaLogo(qreal height,
                               PellacordaBrandVariant variant,
                               const QString &label,
                               QWidget *parent)
    : BrandMark(pellacordaLogoImage(variant), logoSize(height), variant, label, parent)
{
}

} // namespace pellacorda
