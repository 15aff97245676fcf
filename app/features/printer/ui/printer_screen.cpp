/*
 * Shows the printer settings and passes the operator's actions to a controller. Choosing a
 * destination, refreshing or testing starts a controller task and does not wait for it. The
 * controller answers through its changed signal, and showState then rewrites the widgets from the
 * controller's state, so the widgets hold no state of their own that matters. The settings card at
 * the end wires the real gateway into the screen when an issuer store is available.
 */
#include "features/printer/ui/printer_screen.h"

#include "core/theme/application_theme.h"
#include "core/theme/theme_roles.h"
#include "core/utils/app_paths.h"
#include "core/utils/detached_task.h"
#include "core/utils/provider_tree.h"
#include "core/widgets/app_icon.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/issuer/domain/issuer_repository.h"
#include "features/printer/application/printer_controller.h"
#include "features/printer/domain/printer_destination.h"
#include "features/printer/infrastructure/windows_printer_gateway.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {

PrinterScreen::PrinterScreen(const ControllerFactory &makeController, QWidget *parent)
    : QWidget(parent), m_controller(makeController())
{
    setObjectName(QStringLiteral("printer_settings"));
    setThemeRole(this, ThemeRole::card);
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(appIcon(QStringLiteral("print"), ApplicationTheme::current().colors.primary)
                        .pixmap(28, 28));
    heading->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Impressora e Cupom"));
    setTextRole(title, TextRole::titleMedium);
    auto *subtitle = new QLabel(
        QStringLiteral("Selecione Gerar PDF ou uma impressora térmica instalada no computador."));
    subtitle->setWordWrap(true);
    setTextRole(subtitle, TextRole::bodyMedium);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    heading->addLayout(texts, 1);
    layout->addLayout(heading);

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("printer_loading"));
    // An empty range turns the bar into a busy indicator, since the loading state carries no
    // percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    layout->addWidget(m_progress);

    m_empty =
        new QLabel(QStringLiteral("Nenhuma impressora térmica encontrada. Você pode gerar PDF."));
    m_empty->setObjectName(QStringLiteral("printer_empty"));
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);

    m_choice = new QComboBox;
    m_choice->setObjectName(QStringLiteral("printer_choice"));
    m_choice->setPlaceholderText(QStringLiteral("Automático: gerar PDF se não houver impressora"));
    m_choice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_choice);
    // The activated signal fires only when the user picks an item. The clearing and refilling in
    // showState therefore never comes back here as a new selection, which would start another
    // controller task on each redraw.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        runDetached(m_controller->select(m_choice->itemData(index).toString()));
    });

    auto *buttons = new QHBoxLayout;
    m_refresh = new QPushButton(QStringLiteral("Atualizar lista"));
    m_refresh->setObjectName(QStringLiteral("printer_refresh"));
    setButtonKind(m_refresh, ButtonKind::outlined);
    m_test = new QPushButton(QStringLiteral("Imprimir teste"));
    m_test->setObjectName(QStringLiteral("printer_test"));
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_test);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_refresh, &QPushButton::clicked, this,
            [this] { runDetached(m_controller->refresh()); });
    connect(m_test, &QPushButton::clicked, this,
            [this] { runDetached(m_controller->testPrint()); });

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("printer_message"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    // The order matters: showState uses every widget made above, and the connection must exist
    // before initialize starts, or changes signalled early in that task would not be drawn. The
    // direct call paints the state the controller has before any signal.
    connect(m_controller.get(), &PrinterController::changed, this, &PrinterScreen::showState);
    showState();
    runDetached(m_controller->initialize());
}

PrinterScreen::~PrinterScreen()
{
    // The controller is held by a shared pointer, so another holder could keep it alive after the
    // screen is gone. It is therefore told explicitly that its use here has ended.
    m_controller->dispose();
}

void PrinterScreen::showState()
{
    const PrinterController &state = *m_controller;
    const bool loading = state.loading();
    m_progress->setVisible(loading);
    // The hint stays hidden while loading, so it does not claim that no printer exists before the
    // list has arrived.
    m_empty->setVisible(state.printers().isEmpty() && !loading);

    // The list is rebuilt on every change. The PDF entry is added first and so has index 0, which
    // the selection below relies on; a printer's name is both its label and its data.
    m_choice->clear();
    m_choice->addItem(QStringLiteral("Gerar PDF"), PrinterDestination::pdfChoice);
    for (const QString &name : state.printers())
        m_choice->addItem(name, name);
    const std::optional<QString> &selected = state.selected();
    const bool pdf = PrinterDestination::isPdf(selected);
    const bool listed = selected && state.printers().contains(*selected);
    // With printers A and B listed, PDF gives index 0 and B gives 2. No choice, or a saved printer
    // that is no longer listed, gives -1, and the box then shows its placeholder.
    m_choice->setCurrentIndex(pdf ? 0 : listed ? m_choice->findData(*selected) : -1);
    m_choice->setEnabled(!loading);

    m_refresh->setEnabled(!loading);
    // A test needs a destination that exists now, so a saved printer missing from the list leaves
    // the button disabled until it is listed again or another choice is made.
    m_test->setEnabled(!loading && (pdf || listed));
    m_message->setText(state.message().value_or(QString()));
    m_message->setVisible(state.message().has_value());
}

PrinterSettingsCard::PrinterSettingsCard(ProviderTree &providers,
                                         engine::BinaryMessenger &messenger,
                                         PreferencesStore &preferences,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without an issuer store the constructor stops here: the card keeps an empty layout and
    // m_screen stays null, so users of screen() must check it.
    IssuerRepository *issuers = providers.find<IssuerRepository>();
    if (!issuers)
        return;
    OperatorSessionProvider *session = providers.find<OperatorSessionProvider>();
    // The screen calls this factory once, inside its constructor, and does not keep it. The
    // gateway made here does keep the references to the messenger and the preferences.
    m_screen = new PrinterScreen([&messenger, &preferences, issuers, session] {
        return std::make_shared<PrinterController>(
            std::make_unique<WindowsPrinterGateway>(messenger, preferences, issuers,
                                                    PdfReceiptWriter(&AppPaths::documentsFolder)),
            session);
    });
    layout->addWidget(m_screen);
}

} // namespace pellacorda
