/*
 * Lists the product categories and lets the user add, rename, remove, show or hide them. Each edit
 * passes through change(), which locks the controls, runs the catalog's operation, reloads the
 * settings and unlocks. The rows are not edited in place: rebuildRows() recreates them from the
 * settings, the error and the busy flag. The coroutines can outlast the dialog, so they check a
 * QPointer after an await before touching members.
 */
#include "features/catalog/ui/category_settings_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/elided_label.h"
#include "features/catalog/application/catalog_provider.h"
#include "features/catalog/ui/catalog_styles.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

// A category's row: a click anywhere on it flips "Exibir no PDV" as its check box does. The box
// and the buttons take their own clicks; a disabled box makes the row do nothing.
class VisibilityRow : public QWidget
{
public:
    explicit VisibilityRow(QWidget *parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

    void setBox(QCheckBox *box) { m_box = box; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Taking the left press makes the matching release arrive here, as a plain widget ignores
        // presses. Other buttons pass on to the parent.
        event->setAccepted(event->button() == Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row cancels the click, as on an ordinary button.
        if (m_box && event->button() == Qt::LeftButton &&
            rect().contains(event->position().toPoint()))
            m_box->click();
    }

private:
    // Not owned through this pointer; the box is a child widget of the row, and until setBox() the
    // row ignores clicks.
    QCheckBox *m_box = nullptr;
};

} // namespace

CategorySettingsDialog::CategorySettingsDialog(CatalogProvider &catalog, QWidget *parent)
    : QDialog(parent), m_catalog(catalog)
{
    setObjectName(QStringLiteral("category_settings_dialog"));
    setWindowTitle(QStringLiteral("Categorias de produtos"));
    resize(480, 430);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    setTextRole(title, TextRole::titleLarge);
    layout->addWidget(title);
    layout->addWidget(
        new QLabel(QStringLiteral("Marque as categorias que devem aparecer no PDV."), this));
    auto *addRow = new QHBoxLayout;
    m_newCategory = new QLineEdit(this);
    m_newCategory->setObjectName(QStringLiteral("new_category_field"));
    m_newCategory->setPlaceholderText(QStringLiteral("Nova categoria"));
    m_add = new QPushButton(QStringLiteral("+"), this);
    m_add->setObjectName(QStringLiteral("add_category_button"));
    m_add->setToolTip(QStringLiteral("Adicionar categoria"));
    addRow->addWidget(m_newCategory, 1);
    addRow->addWidget(m_add);
    layout->addLayout(addRow);
    m_errorLine = new QLabel(this);
    m_errorLine->setObjectName(QStringLiteral("category_error_line"));
    m_errorLine->setWordWrap(true);
    m_errorLine->setStyleSheet(errorTextStyle());
    m_errorLine->hide();
    layout->addWidget(m_errorLine);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_rows = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    scroll->setWidget(m_rows);
    layout->addWidget(scroll, 1);
    m_close = new QPushButton(QStringLiteral("Fechar"), this);
    m_close->setObjectName(QStringLiteral("category_close_button"));
    layout->addWidget(m_close, 0, Qt::AlignRight);

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_add, &QPushButton::clicked, this,
            [this] { runDetached(addCategory(m_newCategory->text())); });
    // Goes through the button rather than straight to addCategory(), so Enter does nothing while
    // the button is disabled.
    connect(m_newCategory, &QLineEdit::returnPressed, m_add, &QPushButton::click);
    // Draws the progress bar first, as no settings have been read yet; load() then replaces it.
    rebuildRows();
    runDetached(load());
}

QCoro::Task<> CategorySettingsDialog::load()
{
    QPointer<CategorySettingsDialog> self(this);
    try {
        QList<CategorySetting> settings = co_await m_catalog.categorySettings();
        if (!self)
            co_return;
        // Replaced only on success, so a failed reload keeps the rows already known and adds the
        // error line.
        m_settings = std::move(settings);
        m_error.reset();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_error = QStringLiteral("Não foi possível carregar as categorias.");
    }
    rebuildRows();
}

// The operation is taken by value so that it and its captures live in this coroutine's frame until
// the await is over. Callers pass the catalog call as a function, not as a started task, so that
// nothing runs when the dialog is busy.
QCoro::Task<> CategorySettingsDialog::change(std::function<QCoro::Task<>()> operation)
{
    // One change at a time; a second request is dropped, not queued.
    if (m_busy)
        co_return;
    QPointer<CategorySettingsDialog> self(this);
    m_busy = true;
    m_error.reset();
    // Redraws with the controls disabled. The boxes come from the stored settings, so a clicked
    // box shows its old value until the reload brings the new one.
    rebuildRows();
    try {
        co_await operation();
        if (self)
            co_await load();
    } catch (const std::exception &error) {
        if (self)
            m_error =
                QStringLiteral("Não foi possível salvar a categoria: ") + displayTextOf(error);
    }
    if (!self)
        co_return;
    // load() has drawn the rows while still busy, so they are drawn once more to enable the
    // controls. After a failed operation this also shows the error.
    m_busy = false;
    rebuildRows();
}

QCoro::Task<> CategorySettingsDialog::addCategory(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<CategorySettingsDialog> self(this);
    // Named before the await: g++ 12 destroys an argument built inside a co_await twice.
    const std::function<QCoro::Task<>()> adding = [this, trimmed] {
        return m_catalog.addCategory(trimmed);
    };
    co_await change(adding);
    // A failed save or reload leaves m_error set, and then the typed name stays for another try.
    if (self && !m_error)
        m_newCategory->clear();
}

QCoro::Task<> CategorySettingsDialog::setVisible(QString name, bool visible)
{
    // Not a coroutine itself: it passes on the task of change(). The lambda copies the name
    // because the parameters end when this method returns, before the task is done.
    return change([this, name, visible] { return m_catalog.setCategoryVisible(name, visible); });
}

QCoro::Task<> CategorySettingsDialog::rename(QString oldName, QString newName)
{
    return change([this, oldName, newName] { return m_catalog.renameCategory(oldName, newName); });
}

QCoro::Task<> CategorySettingsDialog::remove(QString name)
{
    return change([this, name] { return m_catalog.deleteCategory(name); });
}

QStringList CategorySettingsDialog::rows() const
{
    QStringList rows;
    // Hidden categories stand in parentheses: a visible Bebidas and a hidden Limpeza give
    // "Bebidas" and "(Limpeza)". The list is empty until the first load succeeds.
    for (const CategorySetting &setting : m_settings.value_or(QList<CategorySetting>()))
        rows.append(setting.isVisible ? setting.name : u'(' + setting.name + u')');
    return rows;
}

QString CategorySettingsDialog::errorText() const
{
    return m_error.value_or(QString());
}

// Everything shown is derived here, so a change to m_settings, m_error or m_busy has to be
// followed by a call.
void CategorySettingsDialog::rebuildRows()
{
    m_errorLine->setText(errorText());
    m_errorLine->setVisible(m_error.has_value());
    m_add->setEnabled(!m_busy);
    m_close->setEnabled(!m_busy);
    // Later, not now: the control that asked for this may still be inside its own signal.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        if (QWidget *control = item->widget()) {
            // Hidden at once, as the deletion waits for the event loop and the old row would
            // otherwise show beside the new ones.
            control->hide();
            control->deleteLater();
        }
        // takeAt() hands over the layout item but not its widget, so both need their own deletion.
        // The stretch at the end has no widget, just the item.
        delete item;
    }
    // No settings is not the same as an empty list: the first shows the progress bar, the second
    // no rows.
    if (!m_settings) {
        auto *spinner = new QProgressBar(m_rows);
        spinner->setRange(0, 0);
        m_rowLayout->addWidget(spinner);
        spinner->show();
        m_rowLayout->addStretch(1);
        return;
    }
    for (const CategorySetting &setting : *m_settings) {
        auto *row = new VisibilityRow(m_rows);
        row->setObjectName(QStringLiteral("category_row_") + setting.name);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 2, 4, 2);
        auto *texts = new QVBoxLayout;
        auto *name = new ElidedLabel(row);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        name->setFullText(setting.name);
        texts->addWidget(name);
        texts->addWidget(new QLabel(QStringLiteral("Exibir no PDV"), row));
        auto *shown = new QCheckBox(row);
        shown->setObjectName(QStringLiteral("category_visible_") + setting.name);
        shown->setChecked(setting.isVisible);
        shown->setEnabled(!m_busy);
        row->setBox(shown);
        // Copies, because a reload replaces m_settings while the connections of this row still
        // exist.
        const QString categoryName = setting.name;
        const bool visible = setting.isVisible;
        // Sends the opposite of the stored value instead of reading the box, which has already
        // flipped itself. The clicked signal, unlike toggled, ignores the setChecked() above.
        connect(shown, &QCheckBox::clicked, this,
                [this, categoryName, visible] { runDetached(setVisible(categoryName, !visible)); });
        rowLayout->addWidget(shown);
        rowLayout->addLayout(texts, 1);
        // The general category can be hidden but neither renamed nor removed, since products of a
        // removed category move to it. Trimmed and in lower case, " Geral " matches too.
        if (setting.name.trimmed().toLower() != QLatin1String("geral")) {
            auto *edit = new QToolButton(row);
            edit->setText(QStringLiteral("✎"));
            edit->setToolTip(QStringLiteral("Editar ") + setting.name);
            edit->setEnabled(!m_busy);
            connect(edit, &QToolButton::clicked, this,
                    [this, categoryName] { askRename(categoryName); });
            auto *bin = new QToolButton(row);
            bin->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            bin->setStyleSheet(errorTextStyle());
            bin->setToolTip(QStringLiteral("Remover ") + setting.name);
            bin->setEnabled(!m_busy);
            connect(bin, &QToolButton::clicked, this,
                    [this, categoryName] { askRemove(categoryName); });
            rowLayout->addWidget(edit);
            rowLayout->addWidget(bin);
        }
        m_rowLayout->addWidget(row);
        row->show();
    }
    m_rowLayout->addStretch(1);
}

void CategorySettingsDialog::askRename(const QString &name)
{
    QDialog prompt(this);
    prompt.setWindowTitle(QStringLiteral("Editar categoria"));
    auto *layout = new QVBoxLayout(&prompt);
    layout->addWidget(new QLabel(QStringLiteral("Nome da categoria"), &prompt));
    auto *field = new QLineEdit(name, &prompt);
    layout->addWidget(field);
    auto *error = new QLabel(&prompt);
    error->setStyleSheet(errorTextStyle());
    error->hide();
    layout->addWidget(error);
    auto *buttons = new QDialogButtonBox(&prompt);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    // Shared by the button and Enter, so both refuse a blank name and keep the prompt open. The
    // captures by reference hold because exec() returns before these locals end.
    const auto accept = [&] {
        if (field->text().trimmed().isEmpty()) {
            error->setText(QStringLiteral("Informe o nome da categoria."));
            error->show();
            return;
        }
        prompt.accept();
    };
    connect(buttons, &QDialogButtonBox::accepted, &prompt, accept);
    connect(buttons, &QDialogButtonBox::rejected, &prompt, &QDialog::reject);
    connect(field, &QLineEdit::returnPressed, &prompt, accept);
    field->setFocus();
    QPointer<CategorySettingsDialog> self(this);
    if (prompt.exec() == QDialog::Accepted && self)
        runDetached(rename(name, field->text().trimmed()));
}

void CategorySettingsDialog::askRemove(const QString &name)
{
    // A long name shortened, so the question and its buttons stay inside the screen.
    const QString shownName = fontMetrics().elidedText(name, Qt::ElideRight, 320);
    QMessageBox confirm(QMessageBox::Question, QStringLiteral("Remover categoria"),
                        QStringLiteral("Deseja realmente excluir a categoria ") + shownName +
                            QStringLiteral("?\nOs produtos vinculados serão movidos para Geral."),
                        QMessageBox::NoButton, this);
    confirm.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    QPushButton *remove = confirm.addButton(QStringLiteral("Remover"), QMessageBox::AcceptRole);
    QPointer<CategorySettingsDialog> self(this);
    confirm.exec();
    // Comparing with the button leaves the category alone on every other way out, Escape included.
    // The local button hides the method of the same name, hence this->.
    if (confirm.clickedButton() == remove && self)
        runDetached(this->remove(name));
}

} // namespace pellacorda
