#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace pellacorda {

namespace engine {
class BinaryMessenger;
}
class PreferencesStore;
class PrinterController;
class ProviderTree;

// The settings card "Impressora e Cupom": where receipts go, a thermal printer or PDF, and a
// test page. Its controller is made afresh each time the card is built and initialised at once.
class PrinterScreen : public QWidget
{
    Q_OBJECT
public:
    using ControllerFactory = std::function<std::shared_ptr<PrinterController>()>;

    explicit PrinterScreen(const ControllerFactory &makeController, QWidget *parent = nullptr);
    ~PrinterScreen() override;

    PrinterController &controller() const { return *m_controller; }

private:
    void showState();

    std::shared_ptr<PrinterController> m_controller;
    QProgressBar *m_progress;
    QLabel *m_empty;
    QComboBox *m_choice;
    QPushButton *m_refresh;
    QPushButton *m_test;
    QLabel *m_message;
};

// The printer card of the settings, shown when the shared objects hold the issuer store (the test
// page's header comes from it), empty otherwise. The gateway it makes speaks through `messenger`
// and keeps the choice in `preferences`; both must outlive the card.
class PrinterSettingsCard : public QWidget
{
    Q_OBJECT
public:
    PrinterSettingsCard(ProviderTree &providers,
                        engine::BinaryMessenger &messenger,
                        PreferencesStore &preferences,
                        QWidget *parent = nullptr);

    // The screen, or nothing when the card is empty.
    PrinterScreen *screen() const { return m_screen; }

private:
    PrinterScreen *m_screen = nullptr;
};

} // namespace pellacorda
