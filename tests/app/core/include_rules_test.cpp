// The layers of the application, as its include lines show them: nothing in the core includes a
// feature, and a feature uses another only through that feature's domain interfaces and
// application providers, never its infrastructure or screens.
#include "support/source_files.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

// The rules `file` (a path under app/) breaks with the include lines of `source`.
QStringList brokenIncludeRules(const QString &file, const QString &source)
{
    static const QRegularExpression includeLine(
        QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression featurePath(QStringLiteral(R"(^features/([^/]+)/([^/]+)/)"));
    const QRegularExpressionMatch ownFeature = featurePath.match(file);

    QStringList broken;
    for (auto include = includeLine.globalMatch(source); include.hasNext();) {
        const QString included = include.next().captured(1);
        const QRegularExpressionMatch feature = featurePath.match(included);
        if (!feature.hasMatch())
            continue;
        if (file.startsWith(QLatin1String("core/"))) {
            broken << file + QStringLiteral(": the core includes the feature file ") + included;
        } else if (ownFeature.hasMatch() && ownFeature.captured(1) != feature.captured(1) &&
                   (feature.captured(2) == QLatin1String("infrastructure") ||
                    feature.captured(2) == QLatin1String("ui"))) {
            broken << file + QStringLiteral(": the feature %1 includes %2, which belongs to the %3 "
                                            "of the feature %4")
                                 .arg(ownFeature.captured(1), included, feature.captured(2),
                                      feature.captured(1));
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
    const Row rows[] = {
        {"the core including a feature's domain", "core/storage/database_service.h",
         "#include \"core/domain/errors.h\"\n#include \"features/auth/domain/account_scope.h\"\n",
         true},
        {"the core including a feature in angle brackets, indented", "core/utils/clock.cpp",
         "  #  include <features/catalog/domain/product.h>\n", true},
        {"a feature including another feature's infrastructure",
         "features/auth/infrastructure/sqlite_auth_repository.cpp",
         "#include \"features/catalog/infrastructure/database_service.h\"\n", true},
        {"a feature's screen including another feature's screen", "features/auth/ui/login_page.cpp",
         "#include \"features/customer/ui/notice_bar.h\"\n", true},
        {"the core including the core", "core/storage/database_service.cpp",
         "#include \"core/storage/database_schema.h\"\n#include <SQLiteCpp/Database.h>\n", false},
        {"a feature using another's providers and domain",
         "features/auth/ui/account_preparation.cpp",
         "#include \"features/catalog/application/catalog_provider.h\"\n"
         "#include \"features/customer/domain/customer.h\"\n",
         false},
        {"a feature's screen using its own infrastructure", "features/catalog/ui/product_photo.cpp",
         "#include \"features/catalog/infrastructure/product_photo_store.h\"\n", false},
        {"the start-up wiring every feature", "main/app_services.h",
         "#include \"features/catalog/infrastructure/sqlite_catalog_repository.h\"\n", false},
        {"a commented-out include", "core/utils/clock.cpp",
         "// #include \"features/catalog/domain/product.h\"\n", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!brokenIncludeRules(QString::fromLatin1(row.file), QString::fromUtf8(row.source))
                       .isEmpty(),
                  row.broken);
    }
}

TEST(IncludeRulesTest, NoFileOfTheApplicationBreaksThem)
{
    const QString root = QStringLiteral(PELLACORDA_TEST_APP_SOURCE_DIR);
    QStringList broken;
    const QList<fixtures::SourceFile> sources = fixtures::sourceFilesUnder(root);
    for (const fixtures::SourceFile &file : sources)
        broken << brokenIncludeRules(file.path, file.text);
    EXPECT_GT(sources.size(), 100)
        << "the application's sources were not found under " << root.toStdString();
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace pellacorda
