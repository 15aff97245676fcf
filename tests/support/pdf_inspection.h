#pragma once

// What poppler-utils read from a PDF file: its pages, its fonts and its text, as a viewer sees
// them.
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>

namespace pellacorda::fixtures {

inline QString popplerOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The size of every page, in points.
inline QList<QSizeF> pdfPageSizes(const QString &path)
{
    const QString info = popplerOutput(QStringLiteral("pdfinfo"),
                                       {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("9999"), path});
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"));
    QList<QSizeF> sizes;
    for (auto match = size.globalMatch(info); match.hasNext();) {
        const QRegularExpressionMatch page = match.next();
        sizes.append(QSizeF(page.captured(1).toDouble(), page.captured(2).toDouble()));
    }
    return sizes;
}

// One "name embedded" entry per font, the subset tag taken off: "Poppins-Bold yes".
inline QStringList pdfFonts(const QString &path)
{
    QStringList fonts;
    const QStringList lines =
        popplerOutput(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'));
    static const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+"));
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() < 5)
            continue;
        // name, type words…, encoding, emb, sub, uni, object, id
        fonts.append(QString(columns.first()).remove(subset) + QLatin1Char(' ') +
                     columns.at(columns.size() - 5));
    }
    fonts.sort();
    return fonts;
}

// The text of each page, in reading order with its layout kept.
inline QStringList pdfPageTexts(const QString &path)
{
    QStringList pages = popplerOutput(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), path, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A copy of the PDF for a person to look at, kept only when PELLACORDA_PDF_SAMPLES names a folder.
inline void keepPdfSample(const QString &path, const QString &fileName)
{
    const QString folder = qEnvironmentVariable("PELLACORDA_PDF_SAMPLES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(fileName);
    QFile::remove(copy);
    QFile::copy(path, copy);
}

} // namespace pellacorda::fixtures
