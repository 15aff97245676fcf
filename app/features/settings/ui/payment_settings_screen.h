#pragma once

#include "features/settings/ui/payment_settings_draft.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QMap>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pellacorda {

class BusyButton;
class InstallmentPanel;
class PdvSettingsProvider;
class ReorderableColumn;
class ToggleSwitch;

// The dialog "Configuração de Pagamentos": which methods the checkout offers and in which order,
// the credit-card instalments and the checkout's optional inputs, on a working copy of this
// computer's payment settings with a preview and a summary of it. Nothing is stored before
// "Salvar configurações"; closing otherwise drops the edits.
class PaymentSettingsScreen : public QDialog
{
    Q_OBJECT
public:
    // Opens the dialog over `parent`'s window, dimmed meanwhile, and completes once it is closed.
    static QCoro::Task<> show(PdvSettingsProvider &settings, QWidget *parent);
    using QDialog::show;

    explicit PaymentSettingsScreen(PdvSettingsProvider &settings, QWidget *parent = nullptr);

    bool isSaving() const { return m_saving; }

    // Checks the working copy and stores it; closes on success, stays open with the edits on a
    // refusal or a failure, each with its notice.
    QCoro::Task<> save();
    // Escape closes like "Cancelar", never while saving.
    void reject() override;

private:
    QWidget *buildMethodsPanel();
    QWidget *buildMethodEntry(PaymentMethod method, ReorderableColumn *column);
    QWidget *buildPreviewPanel();
    QWidget *buildExtrasPanel();
    QWidget *buildRulesPanel();
    QWidget *buildSummaryPanel();
    QLayout *buildFooter();
    void closeUnsaved();
    void fitTo(QWidget *host);
    void redraw();
    void redrawPreview();

    PdvSettingsProvider &m_settings;
    PaymentSettingsDraft m_draft;
    bool m_saving = false;

    QToolButton *m_close = nullptr;
    QMap<PaymentMethod, QWidget *> m_handles;
    QMap<PaymentMethod, QLabel *> m_badges;
    QMap<PaymentMethod, ToggleSwitch *> m_methodSwitches;
    InstallmentPanel *m_installments = nullptr;
    QVBoxLayout *m_previewRows = nullptr;
    QMap<QString, ToggleSwitch *> m_extraSwitches;
    QList<QLabel *> m_summary;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace pellacorda
