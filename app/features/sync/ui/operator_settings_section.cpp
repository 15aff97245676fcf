/*
 * Builds the settings card for the active branch's salespersons and connects its three buttons to
 * the web portal, the list dialog and the form dialog. The dialogs run as detached coroutines, so
 * a click returns at once. refresh() keeps the title and the card's visibility in step with the
 * issuer provider and the operator session, either of which may be null.
 */
#include "features/sync/ui/operator_settings_section.h"

#include "core/theme/brand_colors.h"
#include "core/theme/theme_roles.h"
#include "core/utils/detached_task.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/web_portal_launcher.h"
#include "features/auth/application/operator_session_provider.h"
#include "features/issuer/application/issuer_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pellacorda {

OperatorSettingsSection::OperatorSettingsSection(OperatorSessionProvider *operatorSession,
                                                 SalespersonServices services,
                                                 QWidget *parent)
    : QFrame(parent), m_operatorSession(operatorSession), m_services(services)
{
    setObjectName(QStringLiteral("salesperson_settings_card"));
    setThemeRole(this, ThemeRole::card);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(16);
    auto *badge = new QLabel(this);
    badge->setPixmap(
        appIcon(QStringLiteral("salespersons"), BrandColors::secondaryBlue).pixmap(32, 32));
    row->addWidget(badge, 0, Qt::AlignTop);

    // Created without a parent because addLayout() below hands it to the row.
    auto *texts = new QVBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("salesperson_settings_title"));
    setTextRole(m_title, TextRole::titleMedium);
    texts->addWidget(m_title);
    auto *description = new QLabel(
        QStringLiteral("Crie contas de Vendedor com e-mail e senha próprios vinculados "
                       "exclusivamente à filial ativa. Ao fazer login com essa conta, o vendedor "
                       "entra restrito ao PDV e Caixa da filial dele e não pode trocar de filial."),
        this);
    description->setWordWrap(true);
    setTextRole(description, TextRole::bodyMedium);
    texts->addWidget(description);
    // The stretch of 1 gives the text the width left over by the icon and the buttons, which keep
    // their own size.
    row->addLayout(texts, 1);

    auto *web = new QPushButton(QStringLiteral("Abrir Vendedores no Web"), this);
    web->setObjectName(QStringLiteral("open_web_salespersons_button"));
    setButtonKind(web, ButtonKind::outlined);
    connect(web, &QPushButton::clicked, this,
            [this] { WebPortalLauncher::open(this, QStringLiteral("/salespersons")); });
    auto *list = new QPushButton(QStringLiteral("Listar Vendedores"), this);
    list->setObjectName(QStringLiteral("list_salespersons_button"));
    setButtonKind(list, ButtonKind::outlined);
    connect(list, &QPushButton::clicked, this,
            [this] { runDetached(showSalespersonListDialog(this, m_services)); });
    auto *create = new QPushButton(QStringLiteral("Cadastrar Vendedor"), this);
    create->setObjectName(QStringLiteral("create_salesperson_button"));
    setButtonKind(create, ButtonKind::filled);
    connect(create, &QPushButton::clicked, this, [this]() {
        // The wrapper awaits the form and drops the account it returns, which leaves a plain
        // Task<>. It takes its values as parameters because those are copied into the coroutine's
        // frame; captures would live in the temporary lambda, which is gone once the coroutine
        // first suspends.
        runDetached([](QWidget *parent, SalespersonServices services) -> QCoro::Task<> {
            co_await showSalespersonFormDialog(parent, services);
        }(this, m_services));
    });
    for (QPushButton *button : {web, list, create})
        row->addWidget(button, 0, Qt::AlignVCenter);

    if (m_operatorSession)
        connect(m_operatorSession, &ChangeNotifier::changed, this,
                &OperatorSettingsSection::refresh);
    // The title carries the active branch's name, so it must follow a change of issuer as well as
    // one of operator.
    if (m_services.issuers)
        connect(m_services.issuers, &ChangeNotifier::changed, this,
                &OperatorSettingsSection::refresh);
    // Sets the first title and visibility, since the signals report later changes only.
    refresh();
}

void OperatorSettingsSection::refresh()
{
    m_title->setText(QStringLiteral("Vendedores da Filial (%1)").arg(m_services.branchName()));
    // Fails closed: nobody manages salespersons without an administrator signed in.
    setVisible(m_operatorSession && m_operatorSession->canAdminister());
}

} // namespace pellacorda
