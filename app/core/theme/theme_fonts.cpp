/*
 * Registers the shipped font files with Qt and builds fonts from ordered lists of families. `load`
 * fills the font database that `firstAvailable` asks, so it has to run first for a shipped family
 * to be found on a machine that lacks it. The display list ends in the base family, which makes
 * the shipped face the last resort.
 */
#include "core/theme/theme_fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace pellacorda::ThemeFonts {

QString baseFamily()
{
    return QStringLiteral("Poppins");
}

QStringList displayFamilies()
{
    return {QStringLiteral("TT Firs Neue Trl"), QStringLiteral("TT Firs Neue"),
            QStringLiteral("Sora"), baseFamily()};
}

QStringList load()
{
    // A static local is initialised once, even when threads race to the first call, so no file is
    // registered twice.
    static const QStringList families = [] {
        QStringList loaded;
        const QDir folder(QStringLiteral(":/assets/fonts"));
        for (const QString &file : folder.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
            if (id < 0) {
                // The screens still draw, in the system's font; say why they look wrong.
                qWarning("The font %s could not be loaded.", qPrintable(file));
                continue;
            }
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                // Several faces of one family report the same name, which is listed once.
                if (!loaded.contains(family))
                    loaded.append(family);
            }
        }
        return loaded;
    }();
    return families;
}

QString firstAvailable(const QStringList &families)
{
    for (const QString &family : families) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    // For an empty list the index is -1, and `value` then returns an empty string.
    return families.value(families.size() - 1);
}

QFont font(const QStringList &families, int pixelSize, int weight, qreal letterSpacing)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

} // namespace pellacorda::ThemeFonts
