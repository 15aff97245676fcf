// The layers of the application, as its include lines show them: nothing in the core includes a
// feature, a feature uses another only through that feature's domain interfaces and application
// providers, never its infrastructure or screens, and only a feature below it in the order that
// ARCHITECTURE.md gives.
#include "support/source_files.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The features from the bottom up: each may include only those before it.
const QStringList &featureOrder()
{
    // The position in this list is the rank of the feature: auth is 0, pdv 6 and updater 12.
    // Moving a name changes which includes are allowed, and a new feature must be entered here
    // before it can include another or be included by one. The list is static so that the returned
    // reference stays valid.
    static const QStringList order{
        QStringLiteral("auth"),    QStringLiteral("catalog"),  QStringLiteral("customer"),
        QStringLiteral("issuer"),  QStringLiteral("settings"), QStringLiteral("cash_register"),
        QStringLiteral("pdv"),     QStringLiteral("reports"),  QStringLiteral("printer"),
        QStringLiteral("sync"),    QStringLiteral("nfce"),     QStringLiteral("dashboard"),
        QStringLiteral("updater"),
    };
    return order;
}

// What is wrong when the feature `from` includes `included` of the feature `to`; empty when
// `to` stands below `from`.
QString
orderBreak(const QString &file, const QString &from, const QString &included, const QString &to)
{
    const qsizetype fromRank = featureOrder().indexOf(from);
    const qsizetype toRank = featureOrder().indexOf(to);
    // indexOf gives -1 for an unknown name, so this test must come before the ranks are compared:
    // a `to` of -1 would otherwise pass as standing below every feature. When both names are
    // unknown, only `from` is reported.
    if (fromRank < 0 || toRank < 0)
        return file + QStringLiteral(": the feature %1 is not in the order of the features")
                          .arg(fromRank < 0 ? from : to);
    // pdv (6) including nfce (10) is reported, nfce (10) including sync (9) is not. Equal ranks do
    // not arise, since the caller skips includes within one feature. The three values go into a
    // single arg call, so a percent sign in one of them is not taken for a place to fill.
    if (toRank > fromRank)
        return file + QStringLiteral(": the feature %1 includes %2 of the feature %3, which "
                                     "stands above it")
                          .arg(from, included, to);
    return {};
}

// The rules `file` (a path under app/) breaks with the include lines of `source`.
QStringList brokenIncludeRules(const QString &file, const QString &source)
{
    // MultilineOption lets ^ match at the start of every line and not just of the whole text. Only
    // white space may stand before the #, so an include behind // is passed over. The first
    // capture is the path without its quotes or angle brackets.
    static const QRegularExpression includeLine(
        QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
        QRegularExpression::MultilineOption);
    // Captures the feature and then its layer: "features/auth/domain/user.h" gives "auth" and
    // "domain". The pattern is tied to the start, so paths must be written from app/ for the rules
    // to see them.
    static const QRegularExpression featurePath(QStringLiteral(R"(^features/([^/]+)/([^/]+)/)"));
    const QRegularExpressionMatch ownFeature = featurePath.match(file);

    QStringList broken;
    for (auto include = includeLine.globalMatch(source); include.hasNext();) {
        const QString included = include.next().captured(1);
        const QRegularExpressionMatch feature = featurePath.match(included);
        // Includes of the core, of Qt and of other libraries end here, as no rule limits them.
        if (!feature.hasMatch())
            continue;
        // The core may include no feature at all, so neither layer nor order is looked at. A file
        // that is in neither the core nor a feature, such as main/app_services.h, takes neither
        // branch and may include anything.
        if (file.startsWith(QLatin1String("core/"))) {
            broken << file + QStringLiteral(": the core includes the feature file ") + included;
        } else if (ownFeature.hasMatch() && ownFeature.captured(1) != feature.captured(1)) {
            // The layer and the order are checked apart from each other, so one include can give
            // two messages: auth including a file under features/updater/ui/ breaks both rules.
            if (feature.captured(2) == QLatin1String("infrastructure") ||
                feature.captured(2) == QLatin1String("ui"))
                broken << file + QStringLiteral(": the feature %1 includes %2, which belongs to "
                                                "the %3 of the feature %4")
                                     .arg(ownFeature.captured(1), included, feature.captured(2),
                                          feature.captured(1));
            if (const QString wrongWay =
                    orderBreak(file, ownFeature.captured(1), included, feature.captured(1));
                !wrongWay.isEmpty())
                broken << wrongWay;
        }
    }
    return broken;
}

TEST(IncludeRulesTest, TheCheckFindsEveryKindOfBrokenRule)
{
    struct Row
    {
        const char *name;
        const char *file;
        const char *source;
        bool broken;
    };
    // Rows that break the layer rule include a feature further down, so that the order rule cannot
    // be what reports them: pdv (6) reaches into catalog (1) and sync (9) into customer (2).
    // "loyalty" is missing from the order on purpose and is tried on both sides of an include.
    const Row rows[] = {
        {"the core including a feature's domain", "core/storage/database_service.h",
         "#include \"core/domain/errors.h\"\n#include \"features/auth/domain/account_scope.h\"\n",
         true},
        {"the core including a feature in angle brackets, indented", "core/utils/clock.cpp",
         "  #  include <features/catalog/domain/product.h>\n", true},
        {"a feature including the infrastructure of a feature below it",
         "features/pdv/infrastructure/sqlite_sale_repository.cpp",
         "#include \"features/catalog/infrastructure/database_service.h\"\n", true},
        {"a feature's screen including the screen of a feature below it",
         "features/sync/ui/sync_dialog_parts.cpp",
         "#include \"features/customer/ui/notice_bar.h\"\n", true},
        {"the core including the core", "core/storage/database_service.cpp",
         "#include \"core/storage/database_schema.h\"\n#include <SQLiteCpp/Database.h>\n", false},
        {"a feature using the providers and domain of features below it",
         "features/pdv/ui/checkout_dialog.cpp",
         "#include \"features/catalog/application/catalog_provider.h\"\n"
         "#include \"features/customer/domain/customer.h\"\n",
         false},
        {"a feature including the domain of a feature above it",
         "features/pdv/application/pdv_provider.cpp",
         "#include \"features/nfce/domain/nfce_record.h\"\n", true},
        {"the lowest feature including a provider of the highest",
         "features/auth/ui/login_page.cpp",
         "#include \"features/updater/application/update_provider.h\"\n", true},
        {"a feature including the one right below it", "features/nfce/application/nfce_service.cpp",
         "#include \"features/sync/domain/sync_config.h\"\n", false},
        {"a feature including one that is not in the order",
         "features/reports/domain/report_period.h",
         "#include \"features/loyalty/domain/points.h\"\n", true},
        {"a feature that is not in the order including one that is",
         "features/loyalty/domain/points.h", "#include \"features/auth/domain/user.h\"\n", true},
        {"a feature's screen using its own infrastructure", "features/catalog/ui/product_photo.cpp",
         "#include \"features/catalog/infrastructure/product_photo_store.h\"\n", false},
        {"the start-up wiring every feature", "main/app_services.h",
         "#include \"features/catalog/infrastructure/sqlite_catalog_repository.h\"\n", false},
        {"a commented-out include", "core/utils/clock.cpp",
         "// #include \"features/catalog/domain/product.h\"\n", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Only whether a rule is broken is compared here; the wording is left to the next test.
        EXPECT_EQ(!brokenIncludeRules(QString::fromLatin1(row.file), QString::fromUtf8(row.source))
                       .isEmpty(),
                  row.broken);
    }
}

TEST(IncludeRulesTest, AnIncludeUpTheOrderNamesBothFiles)
{
    // printer (8) stands right below sync (9), and the included file is in the domain layer, so
    // the order is the only rule broken and one message is expected.
    const QStringList broken =
        brokenIncludeRules(QStringLiteral("features/printer/domain/receipt_formatter.h"),
                           QStringLiteral("#include \"features/sync/domain/sync_config.h\"\n"));
    // This has to be an ASSERT, because first() must not be called on an empty list.
    ASSERT_EQ(broken.size(), 1);
    EXPECT_EQ(broken.first(),
              QStringLiteral("features/printer/domain/receipt_formatter.h: the feature printer "
                             "includes features/sync/domain/sync_config.h of the feature sync, "
                             "which stands above it"));
}

TEST(IncludeRulesTest, NoFileOfTheApplicationBreaksThem)
{
    // The macro has to expand to a string literal, since QStringLiteral works on literals only.
    const QString root = QStringLiteral(PELLACORDA_TEST_APP_SOURCE_DIR);
    QStringList broken;
    const QList<fixtures::SourceFile> sources = fixtures::sourceFilesUnder(root);
    for (const fixtures::SourceFile &file : sources)
        broken << brokenIncludeRules(file.path, file.text);
    // A wrong root would give no files, hence no broken rules, and the test would pass without
    // having checked anything. The lower limit on the number of files prevents that.
    EXPECT_GT(sources.size(), 100)
        << "the application's sources were not found under " << root.toStdString();
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace pellacorda
