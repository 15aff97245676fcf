/*
 * Compares, validates and shortens version texts by splitting them at "+" and ".", and keeps no
 * state between calls. The comparison settles on the first core number that differs and turns to
 * the build numbers only after the cores tie. It reports no bad input: unreadable pieces become 0,
 * and the strict form is a separate test.
 */
#include "features/updater/domain/release_version.h"

#include <QRegularExpression>
#include <QStringList>

namespace pellacorda {
namespace {

int numberOrZero(const QString &piece)
{
    bool ok = false;
    const int value = piece.toInt(&ok);
    return ok ? value : 0;
}

} // namespace

int compareVersions(const QString &latest, const QString &running)
{
    const QStringList latestParts = latest.split(u'+');
    const QStringList runningParts = running.split(u'+');
    const QStringList latestCore = latestParts.first().split(u'.');
    const QStringList runningCore = runningParts.first().split(u'.');
    for (int index = 0; index < 3; ++index) {
        // value() gives an empty text past the end of the list, so "1.2" compares as "1.2.0".
        // Pieces compare as numbers: 1.0.12 beats 1.0.9 because 12 > 9.
        const int a = numberOrZero(latestCore.value(index));
        const int b = numberOrZero(runningCore.value(index));
        if (a != b)
            return a > b ? 1 : -1;
    }
    if (latestParts.size() < 2 || runningParts.size() < 2)
        return 0;
    const int a = numberOrZero(latestParts.at(1));
    const int b = numberOrZero(runningParts.at(1));
    return a == b ? 0 : (a > b ? 1 : -1);
}

bool isWellFormedVersion(const QString &version)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+){0,3}(\\+[0-9]+)?$"));
    return pattern.match(version).hasMatch();
}

QString versionCore(const QString &version)
{
    return version.section(u'+', 0, 0);
}

} // namespace pellacorda
