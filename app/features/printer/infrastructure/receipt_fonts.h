#pragma once

#include <QFont>
#include <QString>

namespace pellacorda {

// The two faces of every receipt and report PDF, Poppins Regular (400) and Bold (700), from the
// program's resources. Fonts never fall back to another face, so a PDF embeds these two only.
class ReceiptFonts
{
public:
    static constexpr double defaultSize = 8.2;

    // Reads both faces from the resources; a face that cannot be read or registered raises
    // StateError naming its file.
    static ReceiptFonts load();

    // The bold or the regular face at `size` points.
    QFont style(bool bold = false, double size = defaultSize) const;

private:
    ReceiptFonts(QString regularFamily, QString boldFamily);

    QString m_regularFamily;
    QString m_boldFamily;
};

} // namespace pellacorda
