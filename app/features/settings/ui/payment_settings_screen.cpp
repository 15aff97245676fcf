/*
 * Edits the checkout's payment options in a dialog, working on a draft copied from the provider.
 * The constructor builds the panels once and keeps the widgets that change in members and maps;
 * from then on a control's slot changes the draft and calls `redraw`, which sets those widgets
 * from the draft again. `save` checks the draft, locks the dialog through `m_saving` while the
 * provider stores it, and closes only on success. The preview tiles are the one part rebuilt on
 * each redraw.
 */
#include "features/settings/ui/payment_settings_screen.h"

#include "core/domain/errors.h"
#include "core/domain/payment_method_look.h"
#include "core/logging/app_logger.h"
#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/dialog_outcome.h"
#include "core/widgets/page_dimmer.h"
#include "core/widgets/reorderable_column.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/toggle_switch.h"
#include "features/settings/application/pdv_settings_provider.h"
#include "features/settings/ui/installment_panel.h"
#include "features/settings/ui/settings_widgets.h"

#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellacorda {
namespace {

const QColor activeGreen(0x28, 0xA7, 0x45);
constexpr int iconSize = 22;

struct ExtraOption
{
    // Goes into the draft's `extras` and so into the stored settings; after a rename here, choices
    // stored under the former key would no longer match a switch. It also ends the switch's object
    // name.
    const char *key;
    const char *label; // UTF-8
    const char *icon;
};

const ExtraOption extraOptions[] = {
    {"customer", "Informar cliente na venda", "account"},
    {"discount", "Aplicar desconto", "trending_down"},
    {"surcharge", "Aplicar acréscimo", "trending_up"},
    {"notes", "Observação da comanda", "edit"},
};

// A bordered panel with its title; its content goes into the returned layout.
QVBoxLayout *panel(const QString &title, QWidget *parent, QWidget **frame)
{
    // Callers need two things back: the layout to add rows to, and the frame, through `frame`, as
    // the parent of those rows and as the widget to place in the column.
    auto *box = new QFrame(parent);
    setThemeRole(box, ThemeRole::card);
    box->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(textLabel(title, TextRole::titleMedium, box));
    *frame = box;
    return layout;
}

// Separate from `badge` so that `redraw` can change the text and colour of a label that already
// exists.
void paintBadge(QLabel *badge, const QString &text, const QColor &background)
{
    badge->setText(text);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px;"
                                        " padding: 1px 10px; }")
                             .arg(background.name()));
}

QLabel *badge(const QString &text, const QColor &background, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setTextRole(label, TextRole::labelSmall);
    paintBadge(label, text, background);
    return label;
}

} // namespace

QCoro::Task<> PaymentSettingsScreen::show(PdvSettingsProvider &settings, QWidget *parent)
{
    // The dialog is centred on and dims the whole window, not just the widget that asked for it.
    // Without a parent there is no host, and `fitTo` measures the screen instead.
    QWidget *host = parent ? parent->window() : nullptr;
    auto *dialog = new PaymentSettingsScreen(settings, host);
    PageDimmer::dimUnder(dialog, host);
    co_await awaitDialogOutcome(dialog);
}

// The draft is copied here once, so later changes in the provider do not reach an open dialog, and
// closing without saving leaves the provider's settings as they were.
PaymentSettingsScreen::PaymentSettingsScreen(PdvSettingsProvider &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_draft(settings.paymentSettings())
{
    setObjectName(QStringLiteral("payment_settings_dialog"));
    setWindowTitle(QStringLiteral("Configuração de Pagamentos"));
    const ThemeData &theme = ApplicationTheme::current();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconLabel(QStringLiteral("settings"), theme.colors.primary, this, 26));
    header->addWidget(
        textLabel(QStringLiteral("Configuração de Pagamentos"), TextRole::titleLarge, this), 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("payment_settings_close"));
    m_close->setToolTip(QStringLiteral("Fechar"));
    m_close->setIcon(appIcon(QStringLiteral("close"), theme.textMain));
    m_close->setAutoRaise(true);
    connect(m_close, &QToolButton::clicked, this, &PaymentSettingsScreen::closeUnsaved);
    header->addWidget(m_close);
    layout->addLayout(header);
    auto *intro = textLabel(QStringLiteral("Defina, ordene e personalize as formas de pagamento e "
                                           "demais opções da venda."),
                            TextRole::bodyMedium, this, true);
    layout->addWidget(intro);

    // Created without a parent because `setWidget` below hands it to the scroll area, which then
    // owns it.
    auto *body = new QWidget;
    auto *columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 8, 4, 8);
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->addWidget(buildMethodsPanel());
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(buildPreviewPanel());
    right->addWidget(buildExtrasPanel());
    right->addWidget(buildRulesPanel());
    right->addWidget(buildSummaryPanel());
    right->addStretch(1);
    // The two columns share the width 7 to 5, the methods getting the larger part.
    columns->addLayout(left, 7);
    columns->addLayout(right, 5);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("payment_settings_body"));
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow `setWidget`, which turns this property on; set earlier it would be undone and
    // the body would paint over the dialog's background.
    body->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addLayout(buildFooter());

    // Runs after the panels and the footer exist, since it finds only buttons that are already
    // children. Otherwise Enter in the minimum field could press one of them, such as cancel or
    // save.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Needs the members and maps filled by the builders above, and comes before `fitTo` so that
    // the size hint counts the summary and preview with their contents.
    redraw();
    fitTo(parent);
}

QWidget *PaymentSettingsScreen::buildMethodsPanel()
{
    QWidget *frame = nullptr;
    QVBoxLayout *layout = panel(QStringLiteral("Formas de pagamento"), this, &frame);
    auto *hint =
        textLabel(QStringLiteral("Ordene como deseja exibir no PDV"), TextRole::bodySmall, frame);
    layout->addWidget(hint);
    auto *column = new ReorderableColumn(frame);
    column->setObjectName(QStringLiteral("payment_method_list"));
    // Entries are made once, one for each method in the draft's order. Dragging later moves them
    // within the column; they are not built again.
    for (PaymentMethod method : m_draft.fields().order) {
        QWidget *entry = buildMethodEntry(method, column);
        // `buildMethodEntry` has to run first, because it puts the method's drag handle into
        // `m_handles`.
        column->addEntry(entry, m_handles.value(method));
    }
    // Entry positions equal positions in `order`, as entries were added in that sequence and each
    // move is repeated in the draft. Adding another entry to this column would shift the indexes
    // and move the wrong method.
    connect(column, &ReorderableColumn::moved, this, [this](int from, int to) {
        m_draft.move(from, to);
        redraw();
    });
    layout->addWidget(column);

    const ThemeData &theme = ApplicationTheme::current();
    // Shown for information only: they are not in the draft, cannot be dragged and have a disabled
    // switch. The draft's summary names the same two, so a change here needs one there.
    const struct
    {
        const char *label;
        const char *icon;
    } reserved[] = {{"Boleto", "qr_code"}, {"Transferência", "transfer"}};
    for (const auto &row : reserved) {
        auto *line = new QHBoxLayout;
        // 8 + 22 + 8 = 38 pixels on the left leave the room that a drag handle takes in the rows
        // above.
        line->setContentsMargins(8 + iconSize + 8, 6, 8, 6);
        line->setSpacing(10);
        line->addWidget(iconLabel(QString::fromLatin1(row.icon), theme.textMuted, frame));
        line->addWidget(textLabel(QString::fromUtf8(row.label), TextRole::bodyLarge, frame), 1);
        line->addWidget(badge(QStringLiteral("Inativo"), QColor(0x8A, 0x8F, 0x98), frame));
        line->addWidget(badge(QStringLiteral("Apenas para NF-e"), QColor(0x0A, 0x2B, 0x82), frame));
        auto *off = toggleSwitch(QString(), QString::fromUtf8(row.label), frame);
        off->setEnabled(false);
        line->addWidget(off);
        layout->addLayout(line);
    }
    return frame;
}

// Builds one method's row and files its handle, badge and switch under the method, where `redraw`
// looks them up. The credit-card entry also carries the instalment panel, so the two are dragged
// together.
QWidget *PaymentSettingsScreen::buildMethodEntry(PaymentMethod method, ReorderableColumn *column)
{
    const ThemeData &theme = ApplicationTheme::current();
    const PaymentMethodLook look = paymentMethodLook(method);
    const QString name = paymentMethodName(method);
    auto *entry = new QFrame(column);
    entry->setObjectName(QStringLiteral("payment_method_") + name);
    // The `QFrame#name` selector limits the border to this frame; a bare rule would also outline
    // the labels and the instalment panel inside it.
    entry->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; }")
                             .arg(entry->objectName(), theme.colors.outline.name()));
    auto *layout = new QVBoxLayout(entry);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    QLabel *handle = iconLabel(QStringLiteral("drag_indicator"), theme.textMuted, entry);
    handle->setObjectName(QStringLiteral("payment_method_handle_") + name);
    // `redraw` hides the handle during a save. Keeping its space stops the icon and label from
    // jumping to the left and back.
    QSizePolicy keepsPlace = handle->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    handle->setSizePolicy(keepsPlace);
    m_handles.insert(method, handle);
    row->addWidget(handle);
    row->addWidget(iconLabel(look.icon, theme.colors.primary, entry));
    row->addWidget(textLabel(look.label, TextRole::bodyLarge, entry), 1);
    // Left empty, since `redraw` sets its text and colour before the dialog is shown.
    QLabel *state = badge(QString(), activeGreen, entry);
    state->setObjectName(QStringLiteral("payment_method_badge_") + name);
    m_badges.insert(method, state);
    row->addWidget(state);
    ToggleSwitch *active =
        toggleSwitch(QStringLiteral("payment_method_switch_") + name, look.label, entry);
    m_methodSwitches.insert(method, active);
    // The draft is changed before the redraw, which reads the new state back from it and also
    // updates the preview, the summary and the instalment panel.
    connect(active, &ToggleSwitch::clicked, this, [this, method](bool on) {
        m_draft.setActive(method, on);
        redraw();
    });
    row->addWidget(active);
    layout->addLayout(row);
    if (method == PaymentMethod::creditCard) {
        // Created only when the order holds credit card, while `redraw` uses the pointer untested.
        // `PaymentSettings::fromJson` keeps this true for stored values by appending missing
        // methods to `order`.
        m_installments = new InstallmentPanel(m_draft.minimumText(), entry);
        connect(m_installments, &InstallmentPanel::installmentsSwitched, this, [this](bool on) {
            m_draft.setInstallments(on);
            redraw();
        });
        connect(m_installments, &InstallmentPanel::partSwitched, this,
                [this](int count, bool allowed) {
                    m_draft.setPartAllowed(count, allowed);
                    redraw();
                });
        // Each keystroke redraws, so the summary follows the amount as typed, even while it is not
        // yet a valid number. The field itself is not rewritten.
        connect(m_installments, &InstallmentPanel::minimumEdited, this,
                [this](const QString &text) {
                    m_draft.setMinimumText(text);
                    redraw();
                });
        layout->addWidget(m_installments);
    }
    return entry;
}

QWidget *PaymentSettingsScreen::buildPreviewPanel()
{
    QWidget *frame = nullptr;
    QVBoxLayout *layout = panel(QStringLiteral("Pré-visualização no PDV"), this, &frame);
    layout->addWidget(textLabel(QStringLiteral("Exemplo de exibição na tela de Finalizar Venda:"),
                                TextRole::bodySmall, frame));
    auto *tiles = new QWidget(frame);
    tiles->setObjectName(QStringLiteral("payment_preview"));
    // Stays empty here; `redrawPreview` fills it with rows of tiles and empties it again.
    m_previewRows = new QVBoxLayout(tiles);
    m_previewRows->setContentsMargins(0, 0, 0, 0);
    m_previewRows->setSpacing(8);
    layout->addWidget(tiles);
    return frame;
}

QWidget *PaymentSettingsScreen::buildExtrasPanel()
{
    const ThemeData &theme = ApplicationTheme::current();
    QWidget *frame = nullptr;
    QVBoxLayout *layout = panel(QStringLiteral("Outras configurações da venda"), this, &frame);
    for (const ExtraOption &option : extraOptions) {
        const QString key = QString::fromLatin1(option.key);
        const QString label = QString::fromUtf8(option.label);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(iconLabel(QString::fromLatin1(option.icon), theme.colors.primary, frame));
        row->addWidget(textLabel(label, TextRole::bodyLarge, frame), 1);
        ToggleSwitch *on = toggleSwitch(QStringLiteral("extra_switch_") + key, label, frame);
        // `key` is captured by value because the slot outlives this loop's variables.
        connect(on, &ToggleSwitch::clicked, this, [this, key](bool checked) {
            m_draft.setExtra(key, checked);
            redraw();
        });
        m_extraSwitches.insert(key, on);
        row->addWidget(on);
        layout->addLayout(row);
    }
    return frame;
}

QWidget *PaymentSettingsScreen::buildRulesPanel()
{
    QWidget *frame = nullptr;
    QVBoxLayout *layout = panel(QStringLiteral("Regras e informações"), this, &frame);
    for (const char *rule : {"Ative apenas os meios usados pela sua empresa.",
                             "O parcelamento se aplica somente ao crédito.",
                             "Boleto e Transferência são reservados para NF-e.",
                             "Arraste para mudar a ordem dos botões no PDV."}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(iconLabel(QStringLiteral("check_circle"), activeGreen, frame, 18), 0,
                       Qt::AlignTop);
        auto *text = textLabel(QString::fromUtf8(rule), TextRole::bodyMedium, frame);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    return frame;
}

QWidget *PaymentSettingsScreen::buildSummaryPanel()
{
    QWidget *frame = nullptr;
    QVBoxLayout *layout = panel(QStringLiteral("Resumo da configuração"), this, &frame);
    // The order has to match the rows of `PaymentSettingsDraft::summary`, because `redraw` pairs
    // labels and rows by index.
    for (const char *name : {"summary_active", "summary_installments", "summary_inactive"}) {
        auto *line = textLabel(QString(), TextRole::bodyMedium, frame);
        line->setObjectName(QString::fromLatin1(name));
        // Needed for the bold lead, and the reason `redraw` escapes the texts it puts in.
        line->setTextFormat(Qt::RichText);
        line->setWordWrap(true);
        m_summary.append(line);
        layout->addWidget(line);
    }
    return frame;
}

QLayout *PaymentSettingsScreen::buildFooter()
{
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 8, 0, 0);
    footer->setSpacing(8);
    footer->addStretch(1);
    // Methods can be switched and ordered but not added or removed here, so these two stay
    // disabled and have no slot.
    for (const char *text : {"+ Adicionar forma de pagamento", "Excluir selecionada"}) {
        auto *unavailable = new QPushButton(QString::fromUtf8(text), this);
        setButtonKind(unavailable, ButtonKind::outlined);
        unavailable->setEnabled(false);
        footer->addWidget(unavailable);
    }
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("payment_settings_cancel"));
    setButtonKind(m_cancel, ButtonKind::outlined);
    connect(m_cancel, &QPushButton::clicked, this, &PaymentSettingsScreen::closeUnsaved);
    footer->addWidget(m_cancel);
    m_save = new BusyButton(QStringLiteral("Salvar configurações"), this);
    m_save->setObjectName(QStringLiteral("payment_settings_save"));
    m_save->setIcon(
        appIcon(QStringLiteral("check"), ApplicationTheme::current().filledButton.foreground));
    m_save->setBusyLabel(QStringLiteral("Salvando..."));
    // A slot cannot await, so the coroutine is started detached; `save` itself handles a failure
    // of the provider.
    connect(m_save, &QPushButton::clicked, this, [this] { runDetached(save()); });
    footer->addWidget(m_save);
    return footer;
}

void PaymentSettingsScreen::fitTo(QWidget *host)
{
    // The body scrolls, so the footer stays in sight on a short window.
    const QRect room =
        host ? host->geometry() : QGuiApplication::primaryScreen()->availableGeometry();
    // For a host of 1366 by 768 and a size hint 900 high, the width is 1120 and the height 768 -
    // 48 = 720. The host's limit is applied last, so it wins over the minimum of 560: a host 500
    // high gives 452.
    const int width = std::min(1120, room.width() - 48);
    const int height = std::min(std::max(sizeHint().height(), 560), room.height() - 48);
    resize(width, height);
    // Half the size is subtracted from the host's centre, so the dialog sits in the middle of it.
    move(room.center() - QPoint(width / 2, height / 2));
}

// Used by the close and cancel buttons. It ends the dialog with a result code of its own instead
// of going through `reject`, so it needs the same test of `m_saving`.
void PaymentSettingsScreen::closeUnsaved()
{
    if (!m_saving)
        done(closedByItsButton);
}

// Escape and the window's own close control arrive here. Ignoring them during a save keeps the
// dialog open until the outcome is known and can be shown.
void PaymentSettingsScreen::reject()
{
    if (!m_saving)
        QDialog::reject();
}

QCoro::Task<> PaymentSettingsScreen::save()
{
    // A second start while one save is under way ends here. The flag is raised below before the
    // first suspension, so two saves cannot overlap.
    if (m_saving)
        co_return;
    // A snapshot held in the coroutine's frame: it stays valid across the await and is what gets
    // stored. An invalid draft leaves the dialog open and editable.
    const std::optional<PaymentSettings> settings = m_draft.toSettings();
    if (!settings) {
        showSnackBar(this, QStringLiteral("Confira o valor mínimo, as parcelas e os meios ativos."),
                     {.kind = SnackBarKind::warning, .durationMs = 4000});
        co_return;
    }
    m_saving = true;
    // Locks the controls and shows the button as busy before the coroutine suspends.
    redraw();
    // The dialog may be destroyed during the await, for instance along with its parent. After it,
    // no member may be touched until this pointer was tested.
    const QPointer<PaymentSettingsScreen> self = this;
    std::optional<QString> failure;
    try {
        co_await m_settings.savePayments(*settings);
    } catch (const std::exception &error) {
        // Only the text is kept here, so that success and failure both pass the test of `self`
        // before anything uses the dialog.
        failure = displayTextOf(error);
    }
    if (!self)
        co_return;
    if (!failure) {
        // `m_saving` is still true, which does not block this: only `reject` and `closeUnsaved`
        // test it.
        accept();
        co_return;
    }
    AppLogger::instance().warning(
        QStringLiteral("UI"), QStringLiteral("Configuração de pagamentos não salva: ") + *failure);
    // Unlocks the dialog with the draft intact, so the user can try again without entering
    // anything twice.
    m_saving = false;
    redraw();
    showSnackBar(this, QStringLiteral("Não foi possível salvar a configuração."),
                 {.kind = SnackBarKind::failure, .durationMs = 4000});
}

// Brings the controls in line with the draft and `m_saving`. It is called after each change
// instead of updating single widgets, because one switch can affect the badge, the instalment
// panel, the summary and the preview at once.
void PaymentSettingsScreen::redraw()
{
    const PaymentSettingsFields &fields = m_draft.fields();
    const bool editing = !m_saving;
    for (PaymentMethod method : fields.order) {
        const bool active = fields.active.contains(method);
        // Hidden handles leave nothing to drag by, so the order cannot change during a save. The
        // lookups here rely on each method of `order` having had an entry built; moves change
        // positions, not membership.
        m_handles[method]->setVisible(editing);
        paintBadge(m_badges[method], active ? QStringLiteral("Ativo") : QStringLiteral("Inativo"),
                   active ? activeGreen : QColor(0x8A, 0x8F, 0x98));
        m_methodSwitches[method]->setChecked(active);
        m_methodSwitches[method]->setEnabled(editing);
    }

    m_installments->showDraft(m_draft, editing);

    for (auto extra = m_extraSwitches.cbegin(); extra != m_extraSwitches.cend(); ++extra) {
        extra.value()->setChecked(fields.extras.contains(extra.key()));
        extra.value()->setEnabled(editing);
    }
    const QList<SummaryRow> rows = m_draft.summary();
    // Stops at the shorter of the two lists, so a row without a label is left out instead of
    // reading past the end.
    for (qsizetype i = 0; i < rows.size() && i < m_summary.size(); ++i) {
        const SummaryRow &row = rows[i];
        // The detail holds the minimum exactly as typed, and a `<` in it would otherwise be read
        // as markup. Built here and not with `SummaryRow::text`, which has no bold lead.
        QString html = QStringLiteral("<b>%1</b>").arg(row.lead.toHtmlEscaped());
        if (!row.detail.isEmpty())
            html += QStringLiteral(" • ") + row.detail.toHtmlEscaped();
        m_summary[i]->setText(html);
    }
    m_close->setEnabled(editing);
    m_cancel->setEnabled(editing);
    m_save->setBusy(m_saving);
    redrawPreview();
}

// Throws away the old tiles and lays out the offered methods anew, four to a row, in the order of
// the draft. With no method offered the preview is left empty.
void PaymentSettingsScreen::redrawPreview()
{
    // `takeAt` hands over the item, and deleting a layout item does not delete its widget. Each
    // tile's widget is therefore deleted first, then its item, and the row's layout last; skipping
    // the widgets would leave old tiles on screen.
    while (QLayoutItem *item = m_previewRows->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *tile = row->takeAt(0)) {
                delete tile->widget();
                delete tile;
            }
        }
        delete item;
    }
    const ThemeData &theme = ApplicationTheme::current();
    const QList<PaymentMethod> methods = m_draft.activeInOrder();
    QHBoxLayout *row = nullptr;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        // Six methods start rows at 0 and 4, giving rows of four and two. Tiles share a row's
        // width equally, so the two in the last row are wider.
        if (i % 4 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(8);
            m_previewRows->addLayout(row);
        }
        const PaymentMethodLook look = paymentMethodLook(methods[i]);
        const bool first = i == 0;
        // Gets its parent when it is added to the row, which already belongs to the preview's
        // layout by then.
        auto *tile = new QFrame;
        tile->setObjectName(QStringLiteral("preview_tile_") + paymentMethodName(methods[i]));
        tile->setProperty("highlighted", first);
        QColor fill = theme.colors.primary;
        // The first tile gets a light tint and the others a fully transparent fill. `HexArgb`
        // below keeps that alpha; without it the others would be solid primary colour.
        fill.setAlphaF(first ? 0.12 : 0.0);
        tile->setStyleSheet(
            QStringLiteral(
                "QFrame#%1 { border: %2px solid %3; border-radius: 8px; background: %4; }")
                .arg(tile->objectName())
                .arg(first ? 2 : 1)
                .arg((first ? theme.colors.primary : theme.colors.outline).name(),
                     fill.name(QColor::HexArgb)));
        tile->setMinimumHeight(72);
        auto *grid = new QGridLayout(tile);
        grid->setContentsMargins(8, 6, 8, 8);
        grid->setSpacing(2);
        auto *shortcut = textLabel(look.keyHint, TextRole::labelSmall, tile);
        // The key hint sits alone in the right column, while the icon and label span both columns
        // and so stay centred in the tile.
        grid->addWidget(shortcut, 0, 1, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(
            iconLabel(look.icon, first ? theme.colors.primary : theme.textMain, tile, 24), 1, 0, 1,
            2, Qt::AlignHCenter);
        auto *label = textLabel(look.label, TextRole::labelMedium, tile);
        label->setAlignment(Qt::AlignCenter);
        grid->addWidget(label, 2, 0, 1, 2);
        row->addWidget(tile, 1);
    }
}

} // namespace pellacorda
