/*
 * Shows one product's stored picture and, where allowed, lets the user replace it. The constructor
 * turns the account identity and product id into a scope, the key that loading, saving and change
 * notices all share. Whether a path is loaded, just chosen or announced by the store, it ends in
 * showPath, which decodes the file or falls back to a folder icon. Without a scope the widget
 * stays on that icon and refuses a selection.
 */
#include "features/catalog/ui/product_photo.h"

#include "core/domain/errors.h"
#include "core/theme/application_theme.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/snack_bar.h"
#include "features/catalog/infrastructure/product_photo_store.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {

ProductPhoto::ProductPhoto(ProductPhotoStore &store,
                           CatalogAccountIdentity identity,
                           QString productId,
                           bool editable,
                           QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("product_photo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid palette(mid); border-radius: 8px;"
                       " background: palette(alternate-base); }"));
    layout->addWidget(m_picture);
    if (editable) {
        m_select = new QToolButton(this);
        m_select->setObjectName(QStringLiteral("product_photo_select"));
        m_select->setToolTip(QStringLiteral("Selecionar foto do produto"));
        m_select->setIconSize(QSize(20, 20));
        showSelectIcon();
        connect(m_select, &QToolButton::clicked, this, &ProductPhoto::selectPhoto);
    }
    connect(&m_store, &ProductPhotoStore::photoChanged, this, &ProductPhoto::follow);
    if (!identity.userId.isEmpty()) {
        try {
            m_scope = m_store.resolveScope(identity, productId);
            showPath(m_store.load(*m_scope));
        } catch (const std::exception &) {
            // load can throw after the scope was already set; dropping it again keeps selectPhoto
            // and follow from acting on a product whose photo could not be read.
            m_scope.reset();
            showPath(std::nullopt);
        }
    } else {
        showPath(std::nullopt);
    }
}

// The path is kept even when its file does not decode, so shownPath reports what the store gave,
// not what is visible.
void ProductPhoto::showPath(std::optional<QString> path)
{
    m_path = std::move(path);
    const QImage image = m_path ? QImageReader(*m_path).read() : QImage();
    if (image.isNull()) {
        m_picture->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(40, 40));
        return;
    }
    // The 12 pixels leave room for the border: a 152x122 widget gives 140x110, and a 280x110 image
    // then becomes 140x55.
    const QSize room = size().isEmpty() ? QSize(140, 110) : size() - QSize(12, 12);
    m_picture->setPixmap(
        QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ProductPhoto::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_select) {
        // Outside a layout the button keeps a default size far larger than itself, which puts
        // its icon past the picture's corner.
        m_select->resize(m_select->sizeHint());
        m_select->move(width() - m_select->width() - 4, height() - m_select->height() - 4);
    }
}

// The icon is painted in a fixed colour, so a palette change needs a new one.
void ProductPhoto::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        showSelectIcon();
}

// Drawn in the theme's text colour, so it shows on a light and on a dark page.
void ProductPhoto::showSelectIcon()
{
    if (m_select)
        m_select->setIcon(
            appIcon(QStringLiteral("add_photo"), ApplicationTheme::current().textMain));
}

void ProductPhoto::selectPhoto()
{
    if (!m_scope) {
        showSnackBar(this,
                     QStringLiteral("Aguarde a identificação da conta para selecionar a foto."));
        return;
    }
    if (m_select)
        m_select->setEnabled(false);
    try {
        // An empty result leaves the current picture in place.
        if (const std::optional<QString> path = m_store.selectAndSave(*m_scope))
            showPath(path);
    } catch (const FormatError &refusal) {
        showSnackBar(this, refusal.message(), {.kind = SnackBarKind::failure});
    } catch (const std::exception &) {
        showSnackBar(this, QStringLiteral("Não foi possível salvar a foto do produto."),
                     {.kind = SnackBarKind::failure});
    }
    // Both handlers fall through to here, so a refused or failed save still gives the button back.
    if (m_select)
        m_select->setEnabled(true);
}

void ProductPhoto::follow(const ProductPhotoChange &change)
{
    // The store announces changes for other products too. An empty scope equals no string, so an
    // unidentified widget ignores them all.
    if (m_scope == change.scope)
        showPath(change.path);
}

} // namespace pellacorda
