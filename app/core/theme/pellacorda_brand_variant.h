#pragma once

#include <QString>

namespace pellacorda {

// The logo variants, in the order of their images. `principal` is the main logo, `onDarkBlue`
// the one made for the dark-blue sidebar and login backgrounds, `monochromeNegative` the white one.
enum class PellacordaBrandVariant {
    principal,
    onDarkBlue,
    onBlue,
    onYellow,
    onWhite,
    monochromePositive,
    monochromeNegative,
};

// The resource path of a variant's logo image.
QString pellacordaLogoImage(PellacordaBrandVariant variant);

} // namespace pellacorda
