#include "features/printer/infrastructure/receipt_fonts.h"

#include "core/domain/errors.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace pellacorda {
namespace {

// The family a shipped face brings. Its file is read on every load, so a missing face is always
// an error; the font database is the process's, so each face is registered with it only once.
QString faceFamily(const QString &fileName)
{
    static QHash<QString, QString> registered;
    const QString path = QStringLiteral(":/assets/fonts/") + fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Fonte do comprovante indisponível: %1.").arg(fileName));
    const QByteArray data = file.readAll();
    if (const auto found = registered.constFind(fileName); found != registered.constEnd())
        return found.value();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw StateError(QStringLiteral("Fonte do comprovante indisponível: %1.").arg(fileName));
    registered.insert(fileName, families.first());
    return families.first();
}

} // namespace

ReceiptFonts::ReceiptFonts(QString regularFamily, QString boldFamily)
    : m_regularFamily(std::move(regularFamily)), m_boldFamily(std::move(boldFamily))
{
}

ReceiptFonts ReceiptFonts::load()
{
    return ReceiptFonts(faceFamily(QStringLiteral("Poppins-Regular.ttf")),
                        faceFamily(QStringLiteral("Poppins-Bold.ttf")));
}

QFont ReceiptFonts::style(bool bold, double size) const
{
    QFont font(bold ? m_boldFamily : m_regularFamily);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setPointSizeF(size);
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace pellacorda
