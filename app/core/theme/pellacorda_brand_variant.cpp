/*
 * Maps a logo variant to the resource path of its SVG.
 */
#include "core/theme/pellacorda_brand_variant.h"

namespace pellacorda {

QString pellacordaLogoImage(PellacordaBrandVariant variant)
{
    // Indexed by the enumerator's value, so both orders must match; `principal` and `onWhite`
    // share an image.
    static const char *const images[] = {
        "logo_pellacorda", "logo_fundo_marinho", "logo_fundo_azul", "logo_fundo_amarelo",
        "logo_pellacorda", "logo_preto",         "logo_branco",
    };
    return QStringLiteral(":/assets/images/%1.svg").arg(QLatin1String(images[int(variant)]));
}

} // namespace pellacorda
