/*
 * Checks how favourites and product photos are kept per account or branch, using real preference
 * files and temporary folders. An identity and, for photos, a product id are first resolved to a
 * scope string, and loads and saves then work on that scope. Resolving is not a pure lookup: with
 * a branch it seeds the branch from the account's own data and remembers it for later calls
 * without one, so the order of calls matters. The provider tests add the toggling state on top of
 * the store, and the last test moves a product's data to a new id.
 */
#include "core/config/preferences_store.h"
#include "features/catalog/application/product_favorites_provider.h"
#include "features/catalog/infrastructure/company_logo_store.h"
#include "features/catalog/infrastructure/preferences_product_favorites_store.h"
#include "features/catalog/infrastructure/product_photo_store.h"
#include "features/catalog/ui/desktop_image_files.h"
#include "support/failure_of.h"
#include "support/preference_files.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace pellacorda {
namespace {

using fixtures::PreferenceFiles;

// A QSet has no order and drops duplicates, so comparisons made with it say nothing about the
// order in which favourites are stored.
QSet<QString> ids(std::initializer_list<const char *> texts)
{
    QSet<QString> set;
    for (const char *text : texts)
        set.insert(QString::fromUtf8(text));
    return set;
}

CatalogAccountIdentity account(const char *email, std::optional<QString> branch = std::nullopt)
{
    return {QStringLiteral("user-") + QString::fromUtf8(email), QString::fromUtf8(email),
            std::move(branch)};
}

TEST(ProductFavoritesStoreTest, FavouritesFollowTheBranchTheAccountWorksIn)
{
    PreferenceFiles files;
    PreferencesStore preferences(files.newPath());
    PreferencesProductFavoritesStore store(preferences);
    const QString own = store.resolveScope(account("ana@loja.com"));
    EXPECT_EQ(own, QStringLiteral("account:YW5hQGxvamEuY29t"));
    store.save(own, ids({"p2", "p1"}));
    EXPECT_EQ(preferences.getStringList(
                  QStringLiteral("product_favorites_YWNjb3VudDpZVzVoUUd4dmFtRXVZMjl0")),
              QStringList({"p1", "p2"}))
        << "kept sorted under the encoded scope";

    struct Row
    {
        const char *name;
        CatalogAccountIdentity identity;
        QString scope;
        QSet<QString> favorites;
    };
    // The rows share one store and depend on their order: the first connects ana to B1, and only
    // because of that does the second, which names no branch, resolve to branch:B1. The last user
    // has no part in the branch and starts with an empty set.
    const Row rows[] = {
        {"connecting to a branch seeds it with the account's own", account("ana@loja.com", " B1 "),
         QStringLiteral("branch:B1"), ids({"p1", "p2"})},
        {"offline, the last branch stays in use", account(" ANA@Loja.com "),
         QStringLiteral("branch:B1"), ids({"p1", "p2"})},
        {"another account of the branch shares it", account("bia@loja.com", QStringLiteral("B1")),
         QStringLiteral("branch:B1"), ids({"p1", "p2"})},
        {"a user without e-mail is kept by id",
         {QStringLiteral("u-9"), QStringLiteral(" "), {}},
         QStringLiteral("account:dS05"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString scope = store.resolveScope(row.identity);
        EXPECT_EQ(scope, row.scope);
        EXPECT_EQ(store.load(scope), row.favorites);
    }
    // Seeding is a one-time copy, not a link: the branch now holds p3 while the account's own set
    // keeps p1 and p2.
    store.save(QStringLiteral("branch:B1"), ids({"p3"}));
    EXPECT_EQ(store.load(own), ids({"p1", "p2"})) << "branch favourites are not copied back";
    // bia names no branch here either; her connection to B1 in the third row is what is
    // remembered.
    EXPECT_EQ(store.resolveScope(account("bia@loja.com")), QStringLiteral("branch:B1"));
}

TEST(ProductFavoritesStoreTest, FailedWritesSayWhatWasNotKept)
{
    PreferenceFiles files;
    PreferencesStore preferences(files.unwritablePath());
    PreferencesProductFavoritesStore store(preferences);
    EXPECT_EQ(failureOf([&] { store.save(QStringLiteral("account:x"), ids({"p1"})); }),
              QStringLiteral("StateError: Não foi possível salvar os favoritos."));
    // Resolving with a branch also writes to the preferences, so it can fail just as a save does,
    // with a message of its own.
    EXPECT_EQ(failureOf([&] { store.resolveScope(account("a@b.c", QStringLiteral("B"))); }),
              QStringLiteral("StateError: Não foi possível identificar os favoritos da empresa."));
}

// Each member is built from the one above it, so the declaration order has to stay as it is.
struct FavoritesFixture
{
    PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    PreferencesProductFavoritesStore store{preferences};
    ProductFavoritesProvider provider{store};
};

TEST(ProductFavoritesProviderTest, TogglesNeedAScopeAndOneAtATime)
{
    FavoritesFixture fixture;
    ProductFavoritesProvider &provider = fixture.provider;
    EXPECT_FALSE(provider.toggle(QStringLiteral("p1"))) << "not identified yet";
    provider.identify({QString(), QString(), {}});
    EXPECT_FALSE(provider.toggle(QStringLiteral("p1"))) << "nobody signed in: no scope";
    EXPECT_FALSE(provider.isLoading());

    provider.identify(account("ana@loja.com"));
    ASSERT_TRUE(provider.canToggle());
    // A second press while the first is being saved is refused.
    bool secondAccepted = true;
    // The handler runs inside the outer toggle, while p1 is still being saved. secondAccepted
    // starts as true, so the later check also fails if the provider never announces that it is
    // saving.
    const auto reenter = QObject::connect(&provider, &ChangeNotifier::changed, [&] {
        if (provider.isSaving())
            secondAccepted = provider.toggle(QStringLiteral("p2"));
    });
    EXPECT_TRUE(provider.toggle(QStringLiteral("p1")));
    // Without this the handler would press p2 again during the next toggle.
    QObject::disconnect(reenter);
    EXPECT_FALSE(secondAccepted);
    EXPECT_EQ(provider.favorites(), ids({"p1"}));
    // The result says that the press was accepted, not that the product is now a favourite: this
    // second press returns true and removes p1.
    EXPECT_TRUE(provider.toggle(QStringLiteral("p1")));
    EXPECT_FALSE(provider.isFavorite(QStringLiteral("p1")));

    QSignalSpy changes(&provider, &ChangeNotifier::changed);
    // Written out instead of using account(), which would change the user id along with the
    // e-mail. Here the id stays the same and only the spelling of the e-mail differs.
    provider.identify({QStringLiteral("user-ana@loja.com"), QStringLiteral(" ANA@loja.com"), {}});
    EXPECT_EQ(changes.count(), 0) << "the same identity again";
    provider.dispose();
    provider.identify(account("bia@loja.com"));
    EXPECT_EQ(changes.count(), 0) << "a disposed provider never notifies";
}

// Favourites in the preferences whose reads or writes can be made to fail.
class FailingFavoritesStore : public PreferencesProductFavoritesStore
{
public:
    using PreferencesProductFavoritesStore::PreferencesProductFavoritesStore;

    QSet<QString> load(const QString &scope) override
    {
        // The flag is read on each call, so a test can store something first and make the same
        // store fail afterwards. The text "disk" must not reach the user: the provider is expected
        // to show its own sentence.
        if (failLoads)
            throw StateError(QStringLiteral("disk"));
        return PreferencesProductFavoritesStore::load(scope);
    }
    void save(const QString &scope, const QSet<QString> &favorites) override
    {
        // Thrown before the base class is called, so a failed save leaves the stored favourites as
        // they were.
        if (failSaves)
            throw StateError(QStringLiteral("Não foi possível salvar os favoritos."));
        PreferencesProductFavoritesStore::save(scope, favorites);
    }

    bool failLoads = false;
    bool failSaves = false;
};

TEST(ProductFavoritesProviderTest, FailuresKeepTheShownFavourites)
{
    PreferenceFiles files;
    PreferencesStore preferences(files.newPath());
    FailingFavoritesStore store(preferences);
    ProductFavoritesProvider provider(store);
    provider.identify(account("ana@loja.com"));
    ASSERT_TRUE(provider.toggle(QStringLiteral("p1")));

    store.failSaves = true;
    EXPECT_FALSE(provider.toggle(QStringLiteral("p2")));
    EXPECT_EQ(provider.errorText(),
              QStringLiteral("Não foi possível salvar os favoritos. Tente novamente."));
    // p2 must not linger in the shown set after its save failed, and the saving state has to end,
    // since a toggle is refused while it lasts.
    EXPECT_EQ(provider.favorites(), ids({"p1"}));
    EXPECT_FALSE(provider.isSaving());

    store.failLoads = true;
    provider.identify(account("bia@loja.com"));
    EXPECT_EQ(provider.errorText(),
              QStringLiteral("Não foi possível carregar os favoritos desta conta."));
    // ana's p1 must not stay on show under bia's account. Toggling is locked as well, because
    // bia's real favourites are unknown and a save takes the whole set.
    EXPECT_TRUE(provider.favorites().isEmpty());
    EXPECT_FALSE(provider.canToggle());
}

// Encodes a tiny picture in memory. The format decides the bytes alone; the file name is chosen
// separately, so a test can pair PNG content with a name that does not fit it.
QByteArray imageBytes(const char *format = "PNG")
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct PhotoFixture
{
    // The lambdas read picked and folder when they are called, so a test can change the picked
    // file after construction. Both members are declared before images and therefore exist by the
    // time it is built.
    PhotoFixture()
        : images(
              preferences,
              [this] { return picked; },
              decodesAsImage,
              [this] { return folder.filePath(QStringLiteral("data/company_logos")); })
    {
    }

    // A file named `name` holding `bytes`, as the user picks it next.
    void pick(const QString &name, const QByteArray &bytes)
    {
        // Written to source, not to folder, so that a stored photo can be told apart from the file
        // the user picked. The file is closed on return, which flushes the bytes before the store
        // reads them.
        QFile file(source.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        picked = file.fileName();
    }

    PreferenceFiles files;
    PreferencesStore preferences{files.newPath()};
    QTemporaryDir folder;
    QTemporaryDir source;
    // Empty stands for a cancelled file dialog.
    std::optional<QString> picked;
    CompanyLogoStore images;
    ProductPhotoStore photos{images};
};

TEST(ProductPhotoStoreTest, OnlyRealPngAndJpegPicturesAreCopiedIn)
{
    // Twelve bytes keep the eight-byte PNG signature and the four-byte length of the first chunk,
    // so the start looks right but there is no picture to decode.
    QByteArray notDecodable = imageBytes().left(12);
    struct Row
    {
        const char *name;
        QString file;
        QByteArray bytes;
        // Empty when the file is to be accepted, which is also what failureOf gives when nothing
        // is thrown.
        QString failure;
        QString extension{};
    };
    const QString tooLarge = QStringLiteral("FormatError: A imagem deve ter até 10 MB.");
    // Each refused row gets past the checks before its own. The .gif holds valid PNG bytes, so its
    // name alone refuses it; the oversized file starts with a whole PNG and exceeds the limit by
    // exactly that picture's length; the text fails on its start bytes and the cut PNG only on
    // decoding.
    const Row rows[] = {
        {"an upper-case extension is stored in lower case",
         QStringLiteral("foto.PNG"),
         imageBytes(),
         {},
         QStringLiteral(".png")},
        {"a JPEG by its start bytes",
         QStringLiteral("foto.jpeg"),
         imageBytes("JPEG"),
         {},
         QStringLiteral(".jpeg")},
        {"another kind of file", QStringLiteral("foto.gif"), imageBytes(),
         QStringLiteral("FormatError: Selecione um arquivo PNG ou JPEG.")},
        {"an empty file", QStringLiteral("foto.png"), QByteArray(), tooLarge},
        {"more than 10 MB", QStringLiteral("foto.png"),
         imageBytes() + QByteArray(CompanyLogoStore::maximumImageBytes, '\0'), tooLarge},
        {"text named .png", QStringLiteral("foto.png"), QByteArray("not a picture"),
         QStringLiteral("FormatError: O arquivo não é uma imagem PNG ou JPEG válida.")},
        {"a PNG start that does not decode", QStringLiteral("foto.png"), notDecodable,
         QStringLiteral("FormatError: Não foi possível ler a imagem selecionada.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, so that no photo stored by an earlier row can satisfy the
        // load below.
        PhotoFixture fixture;
        const QString scope =
            fixture.photos.resolveScope(account("ana@loja.com"), QStringLiteral("p1"));
        fixture.pick(row.file, row.bytes);
        QSignalSpy changes(&fixture.photos, &ProductPhotoStore::photoChanged);
        std::optional<QString> stored;
        EXPECT_EQ(failureOf([&] { stored = fixture.photos.selectAndSave(scope); }), row.failure);
        if (!row.failure.isEmpty()) {
            // A refused file leaves neither a stored photo nor a change signal behind.
            EXPECT_EQ(fixture.photos.load(scope), std::nullopt);
            EXPECT_EQ(changes.count(), 0);
            continue;
        }
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->endsWith(row.extension));
        EXPECT_TRUE(QFileInfo(*stored).absolutePath().endsWith(QStringLiteral("company_logos")));
        EXPECT_EQ(fixture.photos.load(scope), stored);
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(changes.at(0).at(0).value<ProductPhotoChange>().path, *stored);
    }

    PhotoFixture cancelled;
    // Cancelling is not a failure: the result is empty and nothing is thrown.
    EXPECT_EQ(cancelled.photos.selectAndSave(QStringLiteral("account:x")), std::nullopt);
}

TEST(ProductPhotoStoreTest, ScopesArePerAccountOrBranchAndProduct)
{
    PhotoFixture fixture;
    ProductPhotoStore &photos = fixture.photos;
    const QString own = photos.resolveScope(account(" ANA@loja.com "), QStringLiteral("p1"));
    EXPECT_EQ(own, photos.resolveScope(account("ana@loja.com"), QStringLiteral("p1")));
    EXPECT_NE(own, photos.resolveScope(account("ana@loja.com"), QStringLiteral("p2")));
    fixture.pick(QStringLiteral("a.png"), imageBytes());
    const QString path = *photos.selectAndSave(own);

    const QString branch =
        photos.resolveScope(account("ana@loja.com", QStringLiteral("B1")), QStringLiteral("p1"));
    EXPECT_EQ(branch, QStringLiteral(R"(branch:product-photo:["B1","p1"])"));
    // Both scopes lead to the same path, so seeding shares the file instead of copying it.
    EXPECT_EQ(photos.load(branch), path) << "the account's photo seeds the branch";
    EXPECT_EQ(photos.resolveScope(account("ana@loja.com"), QStringLiteral("p1")), branch)
        << "offline, the last branch stays in use";
    QFile::remove(path);
    // The scope still has its entry, but loading also looks at whether the file exists.
    EXPECT_EQ(photos.load(branch), std::nullopt) << "a deleted file is no photo";
}

TEST(ProductLocalDataTest, FavouritesAndPhotosFollowAReKeyedProduct)
{
    PhotoFixture fixture;
    PreferencesProductFavoritesStore favorites(fixture.preferences);
    ProductPhotoStore &photos = fixture.photos;
    const CatalogAccountIdentity offline = account("ana@loja.com");
    const CatalogAccountIdentity connected = account("ana@loja.com", QStringLiteral("B1"));
    favorites.save(favorites.resolveScope(offline), ids({"local-1", "p9"}));
    fixture.pick(QStringLiteral("a.png"), imageBytes());
    const QString path =
        *photos.selectAndSave(photos.resolveScope(offline, QStringLiteral("local-1")));
    // Connecting copies both to the branch; the sync then gives the product its backend id.
    favorites.resolveScope(connected);
    photos.resolveScope(connected, QStringLiteral("local-1"));

    ProductFavoritesProvider provider(favorites);
    // Identified before the move, so the provider already holds local-1 and has to pick up the new
    // id without being identified again.
    provider.identify(connected);
    QSignalSpy photoChanges(&photos, &ProductPhotoStore::photoChanged);
    favorites.moveProduct(connected, QStringLiteral("local-1"), QStringLiteral("remote-1"));
    photos.moveProduct(connected, QStringLiteral("local-1"), QStringLiteral("remote-1"));

    EXPECT_EQ(provider.favorites(), ids({"remote-1", "p9"})) << "the open view follows";
    // Both identities resolve to the branch by now, since the offline one falls back to the last
    // branch. The account's own favourites are therefore checked separately after the loop.
    for (const CatalogAccountIdentity &identity : {offline, connected}) {
        SCOPED_TRACE(identity.branchOwnerId.value_or(QStringLiteral("offline")).toStdString());
        EXPECT_EQ(favorites.load(favorites.resolveScope(identity)), ids({"remote-1", "p9"}));
        EXPECT_EQ(photos.load(photos.resolveScope(identity, QStringLiteral("remote-1"))), path);
        // Resolving the old id again must not seed the photo back from the account's own scope.
        EXPECT_EQ(photos.load(photos.resolveScope(identity, QStringLiteral("local-1"))),
                  std::nullopt);
    }
    // Read by its literal scope, because resolving the account would lead to the branch. The move
    // has to rewrite this set too, or the old id would survive in it.
    EXPECT_EQ(favorites.load(QStringLiteral("account:YW5hQGxvamEuY29t")), ids({"remote-1", "p9"}));
    ASSERT_EQ(photoChanges.count(), 1);
}

} // namespace
} // namespace pellacorda
