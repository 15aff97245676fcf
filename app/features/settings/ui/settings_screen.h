#pragma once

#include "features/settings/domain/pdv_mode.h"

#include <QMap>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pellacorda {

class OperatorSessionProvider;
class PdvSettingsProvider;
class ProviderTree;

// Builds a settings card of another feature. The card decides itself whether it shows anything.
using SettingsCardFactory = std::function<QWidget *()>;

// The cards other features contribute to the settings page, each with its fixed place. A card
// not given is not drawn.
struct SettingsCards
{
    SettingsCardFactory issuer{};    // first
    SettingsCardFactory nfce{};      // second, above the PDV mode
    SettingsCardFactory operators{}; // below the PDV mode
    SettingsCardFactory printer{};   // last
};

// The settings tab: one scrolling page with the other features' cards, the choice of this
// computer's PDV mode and, for operators who administer, the entry to the payment settings.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    // Reads the PDV settings (required) and the operator session (optional) from `providers`,
    // which must outlive the screen.
    SettingsScreen(ProviderTree &providers, const SettingsCards &cards, QWidget *parent = nullptr);

    // A mode card's tap: saves that mode, also the current one; ignored while busy.
    void chooseMode(PdvMode mode);
    // "Configurar Formas de Pagamento".
    void openPaymentSettings();

private:
    QWidget *buildModeSection();
    QWidget *buildPaymentSection();
    void showState();

    PdvSettingsProvider &m_settings;
    OperatorSessionProvider *m_operatorSession;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    struct ModeCard
    {
        QPushButton *card;
        QRadioButton *mark;
    };
    QMap<PdvMode, ModeCard> m_modeCards;
    QWidget *m_paymentSection = nullptr;
};

} // namespace pellacorda
