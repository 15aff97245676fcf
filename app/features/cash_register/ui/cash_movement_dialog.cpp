/*
 * Asks for one cash movement, a supply with a reason or a bleed with a category, and stores it
 * through CashRegisterProvider. State changes, whether from the provider's signal or from the
 * dialog's own steps, end in followService, which brings the controls in line with them.
 * Submitting checks the input, waits for the storing, closes the dialog and then reports on the
 * receipt in a notice on the parent window, with a retry if it failed. The waiting steps may
 * resume after the dialog is gone, so they test a QPointer before they touch its members.
 */
#include "features/cash_register/ui/cash_movement_dialog.h"

#include "core/domain/errors.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/snack_bar.h"
#include "features/cash_register/application/cash_register_provider.h"
#include "features/cash_register/ui/cash_dialog_parts.h"
#include "features/cash_register/ui/cash_register_display.h"
#include "features/cash_register/ui/payment_categories_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

// Declared ahead because the notice and the retry call each other: a failed retry brings up a new
// notice that can be retried again.
void showReceiptOutcome(QPointer<QWidget> screen,
                        CashRegisterProvider &cash,
                        std::optional<CashMovement> movement,
                        std::optional<CashSession> session);

// Always the receipt of the movement the notice was about, whatever was stored since.
QCoro::Task<> retryReceipt(QPointer<QWidget> screen,
                           CashRegisterProvider &cash,
                           std::optional<CashMovement> movement,
                           std::optional<CashSession> session)
{
    // Tasks and their arguments are named: temporaries in an awaited expression are not safe
    // with this compiler.
    QCoro::Task<> retrying = cash.retryMovementReceipt(movement, session);
    co_await std::move(retrying);
    // The provider's receipt error and message are read after the wait, so they tell how this
    // attempt ended.
    showReceiptOutcome(screen, cash, std::move(movement), std::move(session));
}

// An error comes before a saved message, and with neither nothing is shown. The error notice is
// persistent and carries the retry; the success notice is a plain one.
void showReceiptOutcome(QPointer<QWidget> screen,
                        CashRegisterProvider &cash,
                        std::optional<CashMovement> movement,
                        std::optional<CashSession> session)
{
    // The window may have been destroyed while the storing or the retry was awaited.
    if (!screen)
        return;
    if (const std::optional<QString> &failed = cash.movementReceiptError()) {
        // The movement and the session are copied into the action, so it can run long after the
        // dialog has closed. The provider is held by reference and must outlive the notice.
        const auto retry = [screen, &cash, movement, session] {
            runDetached(retryReceipt(screen, cash, movement, session));
        };
        showSnackBar(screen, *failed,
                     {.kind = SnackBarKind::warning,
                      .action = SnackBarAction{QStringLiteral("Tentar novamente"), retry},
                      .persistent = true,
                      .objectName = QStringLiteral("movement_receipt_error")});
    } else if (const std::optional<QString> &saved = cash.movementReceiptMessage()) {
        showSnackBar(screen, *saved, {.objectName = QStringLiteral("movement_receipt_notice")});
    }
}

} // namespace

QCoro::Task<std::optional<bool>>
CashMovementDialog::show(CashRegisterProvider &cash, CashMovementType type, QWidget *parent)
{
    QCoro::Task<std::optional<bool>> shown =
        awaitDialogOutcome(new CashMovementDialog(cash, type, dialogHost(parent)));
    co_return co_await std::move(shown);
}

// The movement type decides which fields exist: a supply has a one-line reason, a bleed has the
// category controls and a longer note. Pointers of the other kind must not be used, so later
// methods branch on m_supply first. The label of m_confirm reads m_supply too, which therefore has
// to stay declared before it in the class.
CashMovementDialog::CashMovementDialog(CashRegisterProvider &cash,
                                       CashMovementType type,
                                       QWidget *parent)
    : QDialog(parent)
    , m_cash(cash)
    , m_supply(type == CashMovementType::supply)
    , m_amount(new MoneyField)
    , m_errorLine(errorLine(this, QStringLiteral("movement_error")))
    , m_confirm(
          new BusyButton(QStringLiteral("Confirmar ") +
                             (m_supply ? QStringLiteral("Entrada") : QStringLiteral("Retirada")),
                         this))
{
    const QString title = m_supply ? QStringLiteral("Suprimento de Caixa (Entrada)")
                                   : QStringLiteral("Sangria de Caixa (Retirada)");
    const QColor accent = m_supply ? CashColors::incoming : CashColors::outgoing;
    setObjectName(QStringLiteral("cash_movement_dialog"));
    setWindowTitle(title);
    setFixedWidth(440);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(10);
    layout->addLayout(
        dialogTitleRow(this, m_supply ? QStringLiteral("arrow_down") : QStringLiteral("arrow_up"),
                       accent, title, &m_close));
    // This ends the dialog through done, not reject, so the busy test in reject does not apply;
    // followService disables the button while busy instead.
    connect(m_close, &QToolButton::clicked, this, [this] { done(closedByItsButton); });

    auto *content = new QWidget;
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(6);
    QScrollArea *scroll = plainScrollArea(content, this);

    auto *amountLabel = new QHBoxLayout;
    auto *wallet = new QLabel(content);
    wallet->setPixmap(
        appIcon(QStringLiteral("wallet"), ApplicationTheme::current().textMuted).pixmap(18, 18));
    amountLabel->addWidget(wallet);
    amountLabel->addWidget(fieldLabel(QStringLiteral("Valor em Dinheiro (R$)"), content), 1);
    fields->addLayout(amountLabel);
    m_amount->setParent(content);
    m_amount->setObjectName(QStringLiteral("movement_amount_input"));
    fields->addWidget(m_amount);
    fields->addSpacing(6);

    if (m_supply) {
        fields->addWidget(fieldLabel(QStringLiteral("Justificativa (Ex: Troco inicial)"), content));
        m_supplyReason = new QLineEdit(content);
        m_supplyReason->setObjectName(QStringLiteral("movement_reason_input"));
        fields->addWidget(m_supplyReason);
    } else {
        m_categoriesLoading = new QProgressBar(content);
        m_categoriesLoading->setObjectName(QStringLiteral("movement_categories_loading"));
        // An empty range turns the bar into a moving one without a percentage, as the length of
        // the load is not known.
        m_categoriesLoading->setRange(0, 0);
        m_categoriesLoading->setTextVisible(false);
        m_categoriesLoading->setFixedHeight(3);
        fields->addWidget(m_categoriesLoading);
        auto *categoryLabel = new QHBoxLayout;
        auto *tag = new QLabel(content);
        tag->setPixmap(
            appIcon(QStringLiteral("label"), ApplicationTheme::current().textMuted).pixmap(18, 18));
        categoryLabel->addWidget(tag);
        categoryLabel->addWidget(fieldLabel(QStringLiteral("Categoria de Sangria *"), content), 1);
        fields->addLayout(categoryLabel);
        m_category = new QComboBox(content);
        // The placeholder shows only while the current index is -1, which fillCategories sets when
        // no listed category is chosen.
        m_category->setPlaceholderText(QStringLiteral("Selecione uma categoria"));
        // Long names are cut with an ellipsis instead of widening the dialog.
        m_category->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_category->setMinimumContentsLength(12);
        m_category->view()->setTextElideMode(Qt::ElideRight);
        fields->addWidget(m_category);
        // The activated signal comes only from a choice by the user, so refilling the box or
        // moving its index in code never overwrites the remembered id.
        connect(m_category, &QComboBox::activated, this, [this](int index) {
            m_selectedCategoryId = m_category->itemData(index).toString();
            showError(std::nullopt);
            followService();
        });
        m_categoriesErrorLine = errorLine(content, QStringLiteral("movement_categories_error"));
        fields->addWidget(m_categoriesErrorLine);
        m_reloadCategories = new QPushButton(QStringLiteral("Recarregar categorias"), content);
        m_reloadCategories->setObjectName(QStringLiteral("reload_movement_categories_button"));
        setButtonKind(m_reloadCategories, ButtonKind::outlined);
        fields->addWidget(m_reloadCategories, 0, Qt::AlignLeft);
        connect(m_reloadCategories, &QPushButton::clicked, this,
                [this] { runDetached(loadCategories()); });
        m_noCategories = new QLabel(content);
        m_noCategories->setObjectName(QStringLiteral("movement_no_categories"));
        m_noCategories->setWordWrap(true);
        setTextRole(m_noCategories, TextRole::bodySmall);
        fields->addWidget(m_noCategories);
        m_manageCategories = new QPushButton(QStringLiteral("Gerenciar categorias"), content);
        m_manageCategories->setObjectName(QStringLiteral("movement_manage_categories_button"));
        m_manageCategories->setIcon(
            appIcon(QStringLiteral("category"), ApplicationTheme::current().colors.primary));
        setButtonKind(m_manageCategories, ButtonKind::outlined);
        fields->addWidget(m_manageCategories, 0, Qt::AlignLeft);
        connect(m_manageCategories, &QPushButton::clicked, this,
                [this] { runDetached(manageCategories()); });
        fields->addSpacing(6);
        fields->addWidget(fieldLabel(QStringLiteral("Justificativa (opcional)"), content));
        m_bleedReason = new QPlainTextEdit(content);
        m_bleedReason->setObjectName(QStringLiteral("movement_reason_input"));
        m_bleedReason->setPlaceholderText(
            QStringLiteral("Descreva o motivo da retirada, se necessário"));
        // Tab moves on to the next control instead of being typed into the note.
        m_bleedReason->setTabChangesFocus(true);
        const int line = m_bleedReason->fontMetrics().lineSpacing();
        // The note is between three and four lines high: with a line spacing of 16 pixels that is
        // 72 to 88 pixels.
        m_bleedReason->setMinimumHeight(3 * line + 24);
        m_bleedReason->setMaximumHeight(4 * line + 24);
        fields->addWidget(m_bleedReason);
    }
    // Adding the line to this layout moves it from the dialog, its first parent, into the scrolled
    // content.
    fields->addWidget(m_errorLine);
    fields->addStretch(1);
    layout->addWidget(scroll, 1);

    m_confirm->setObjectName(QStringLiteral("confirm_movement_button"));
    m_confirm->setBusyLabel(QStringLiteral("Registrando..."));
    m_confirm->setIcon(appIcon(QStringLiteral("check"), Qt::white));
    m_confirm->setMinimumHeight(44);
    paintButton(m_confirm, accent, true);
    layout->addWidget(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, [this] { runDetached(handleSubmit()); });

    // Enter in a field must not press a button by itself. The loop has to run after the last
    // button is built, since it only reaches those that exist.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    connect(&m_cash, &CashRegisterProvider::changed, this, &CashMovementDialog::followService);
    // The signal tells of later changes only, so the first state is applied by hand; this also
    // hides the lines and buttons that do not apply yet.
    followService();
    // Tall enough for every field at once; a short window scrolls them.
    content->adjustSize();
    // A content height of 300 gives a dialog of 470; one of 500 would give 670 and is held at 640,
    // where the scroll area takes over.
    resize(width(), qMin(content->sizeHint().height() + 170, 640));
    m_amount->setFocus();
    // The load starts from the event loop, after the constructor has returned. With the dialog as
    // context, the call is dropped if the dialog is destroyed first.
    if (!m_supply)
        QTimer::singleShot(0, this, [this] { runDetached(loadCategories()); });
}

// Counts the provider's work as well as this dialog's own submission, so loading or output started
// elsewhere locks the dialog too.
bool CashMovementDialog::isBusy() const
{
    return m_submitting || m_cash.isLoading() || m_cash.isOutputBusy();
}

// Escape and the window's close button arrive here. Ignoring them while busy keeps the dialog open
// to show a failure; accept does not pass through here.
void CashMovementDialog::reject()
{
    if (!isBusy())
        QDialog::reject();
}

// Reads whichever of the two fields was built. The text is returned as typed, and handleSubmit
// trims it.
QString CashMovementDialog::reasonText() const
{
    return m_supply ? m_supplyReason->text() : m_bleedReason->toPlainText();
}

// Searches the provider's present list rather than the box, so a category removed since it was
// chosen counts as not listed.
bool CashMovementDialog::categoryListed(const QString &id) const
{
    const QList<PaymentCategory> &categories = m_cash.paymentCategories();
    return std::any_of(categories.cbegin(), categories.cend(),
                       [&id](const PaymentCategory &category) { return category.id == id; });
}

void CashMovementDialog::showError(std::optional<QString> text)
{
    m_error = std::move(text);
    showErrorLine(m_errorLine, m_error);
}

// Runs on every followService of a bleed, so the items are rebuilt only when an id, a name or the
// order differs. The choice is then restored from m_selectedCategoryId, not from the old index,
// which may now belong to another category.
void CashMovementDialog::fillCategories()
{
    const QList<PaymentCategory> &categories = m_cash.paymentCategories();
    bool same = m_category->count() == categories.size();
    // With different counts the loop is skipped, so both indexes stay within range.
    for (int i = 0; same && i < categories.size(); ++i) {
        same = m_category->itemData(i).toString() == categories[i].id &&
               m_category->itemText(i) == categories[i].name;
    }
    // Clearing and refilling would otherwise emit index changes that no user made.
    const QSignalBlocker quiet(m_category);
    if (!same) {
        m_category->clear();
        for (const PaymentCategory &category : categories)
            m_category->addItem(category.name, category.id);
    }
    const bool chosen = m_selectedCategoryId && categoryListed(*m_selectedCategoryId);
    m_category->setCurrentIndex(chosen ? m_category->findData(*m_selectedCategoryId) : -1);
    // The object name changes with the choice, so a lookup by name must use the chosen id, or
    // "movement_category_none" without one.
    m_category->setObjectName(QStringLiteral("movement_category_") +
                              (chosen ? *m_selectedCategoryId : QStringLiteral("none")));
}

// Derives the state of the controls from the flags and the provider each time, so it can be called
// repeatedly and must be called after any flag changes.
void CashMovementDialog::followService()
{
    const bool busy = isBusy();
    m_close->setEnabled(!busy);
    m_amount->setEnabled(!busy);
    m_confirm->setBusy(busy);
    if (m_supply) {
        m_supplyReason->setEnabled(!busy);
        // The category controls below were never created for a supply.
        return;
    }
    m_bleedReason->setEnabled(!busy);
    fillCategories();
    // An empty list still counts as usable: the confirm button stays enabled then, and
    // handleSubmit refuses for want of a category.
    const bool categoriesUsable = !m_loadingCategories && !m_categoriesError;
    m_category->setEnabled(!busy && categoriesUsable);
    m_categoriesLoading->setVisible(m_loadingCategories);
    showErrorLine(m_categoriesErrorLine, m_categoriesError);
    m_reloadCategories->setVisible(m_categoriesError.has_value());
    m_reloadCategories->setEnabled(!busy && !m_loadingCategories);
    const bool administers = m_cash.canManageCategories();
    m_noCategories->setText(
        administers
            ? QStringLiteral("Cadastre uma categoria para registrar uma sangria.")
            : QStringLiteral("Solicite ao administrador o cadastro de uma categoria de sangria."));
    // While loading or after a failure an empty list proves nothing, so the hint waits for a
    // usable one.
    m_noCategories->setVisible(m_cash.paymentCategories().isEmpty() && categoriesUsable);
    m_manageCategories->setVisible(administers);
    m_manageCategories->setEnabled(!busy && !m_loadingCategories);
    // While busy the button is left to setBusy; only an idle one is switched by the state of the
    // categories.
    if (!busy)
        m_confirm->setEnabled(categoriesUsable);
}

// Checks amount, reason and category in that order, showing the first refusal only, and stores
// when all pass. A failure keeps the dialog open with its entries; a success closes it.
QCoro::Task<> CashMovementDialog::handleSubmit()
{
    // The flag is set before the first wait, so a second click during the storing ends here and
    // cannot store the movement twice.
    if (m_submitting)
        co_return;
    const double amount = m_amount->amount();
    // Refuses zero and negative amounts as well as infinities and NaN, which a plain comparison
    // with zero would not all catch.
    if (!std::isfinite(amount) || !(amount > 0)) {
        showError(QStringLiteral("Informe um valor maior que zero."));
        co_return;
    }
    const QString reason = reasonText().trimmed();
    if (m_supply && reason.isEmpty()) {
        showError(QStringLiteral("Informe a justificativa da movimentação."));
        co_return;
    }
    // The id is looked up again because the list may have changed since the choice was made.
    if (!m_supply && (!m_selectedCategoryId || !categoryListed(*m_selectedCategoryId) ||
                      m_loadingCategories || m_categoriesError)) {
        showError(QStringLiteral("Selecione uma categoria de sangria."));
        co_return;
    }

    m_submitting = true;
    showError(std::nullopt);
    followService();
    // Everything needed after the wait is taken into locals now, since members cannot be read once
    // the dialog is destroyed.
    const QPointer<CashMovementDialog> self = this;
    const QPointer<QWidget> screen = parentWidget();
    CashRegisterProvider &cash = m_cash;
    try {
        // A bleed without a note passes no value rather than an empty string; a supply always has
        // a reason by this point.
        const std::optional<QString> note = reason.isEmpty() ? std::nullopt : std::optional(reason);
        QCoro::Task<> storing = m_supply ? cash.addSupply(reason, amount)
                                         : cash.addBleed(*m_selectedCategoryId, note, amount);
        co_await std::move(storing);
    } catch (const std::exception &failure) {
        if (self) {
            // The flag must fall before followService runs, or the fields would stay locked after
            // the failure.
            m_submitting = false;
            showError(displayTextOf(failure));
            followService();
        }
        co_return;
    }
    if (!self)
        co_return;
    // Copied right after the storing, so the notice and its retry keep to this movement even if
    // the provider records another later.
    const std::optional<CashMovement> movement = cash.lastMovement();
    const std::optional<CashSession> session = cash.lastMovementSession();
    m_submitting = false;
    accept();
    // Works on locals alone, so it does not matter whether the dialog outlives accept.
    showReceiptOutcome(screen, cash, movement, session);
}

// Sets the loading flag and clears the old error before waiting, so followService locks the
// category controls and shows the bar for the whole load.
QCoro::Task<> CashMovementDialog::loadCategories()
{
    const QPointer<CashMovementDialog> self = this;
    m_loadingCategories = true;
    m_categoriesError.reset();
    followService();
    try {
        QCoro::Task<> loading = m_cash.loadPaymentCategories();
        co_await std::move(loading);
        // A choice missing from the new list is forgotten, so it cannot come back by itself if the
        // category reappears. After a failed load the choice is kept.
        if (self && m_selectedCategoryId && !categoryListed(*m_selectedCategoryId))
            m_selectedCategoryId.reset();
    } catch (const std::exception &failure) {
        if (self)
            m_categoriesError = displayTextOf(failure);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the bar never stays on; a stored error then
    // brings up the reload button.
    m_loadingCategories = false;
    followService();
}

// Reloads the list however the categories dialog ended, so names added, changed or removed there
// reach the box.
QCoro::Task<> CashMovementDialog::manageCategories()
{
    const QPointer<CashMovementDialog> self = this;
    QCoro::Task<> managing = PaymentCategoriesDialog::show(m_cash, this);
    co_await std::move(managing);
    if (!self)
        co_return;
    QCoro::Task<> reloading = loadCategories();
    co_await std::move(reloading);
}

} // namespace pellacorda
