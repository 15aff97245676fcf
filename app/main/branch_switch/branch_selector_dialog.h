#pragma once

#include "features/issuer/domain/issuer.h"

#include <QDialog>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace pellacorda {

class BusyButton;
class CashRegisterProvider;
class CatalogProvider;
class ErrorBanner;
class IssuerProvider;
class OperatorSessionProvider;
class PdvProvider;
class ProviderTree;
class SalespersonListOpener;
class SyncProvider;
class WarningBanner;

// Why the terminal may not change its branch now, read from the shared objects at this moment
// (an absent one counts as idle): an open cash session, items in the cart, or running work.
struct BranchSwitchBlockers
{
    bool cashOpen = false;
    bool cartHasItems = false;
    bool busy = false;

    bool blocked() const { return cashOpen || cartHasItems || busy; }
    // The banner's text for the first reason that applies; empty when nothing blocks.
    QString bannerText() const;
};

// The branches this terminal knows, refreshed from the cloud, and the switch of the branch it
// sells for. Administrators only; the switch is refused while a sale, a cash session or other
// work is under way, here and again by the switch itself.
class BranchSelectorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BranchSelectorDialog(ProviderTree &providers, QWidget *parent = nullptr);

    // Asks the operator session (when there is one) for administration: a refusal shows its
    // message in a snack bar over `context` and answers none. Otherwise opens the dialog over
    // `context` and answers the branch it made active, or none when it was closed.
    static QCoro::Task<std::optional<Issuer>> show(ProviderTree &providers, QWidget *context);
    using QDialog::show;

    // The branch list again from the backend (the stored one without a cloud session).
    QCoro::Task<> handleRefreshFromCloud();
    // Makes `branch` the active one; closes the dialog with it, or shows why it was refused.
    QCoro::Task<> handleSelectBranch(Issuer branch);

    bool isRefreshing() const { return m_refreshing; }
    bool isSelecting() const { return m_selecting; }
    const std::optional<QString> &errorText() const { return m_errorText; }

    std::optional<QString> currentBranchId() const;
    QList<Issuer> branchList() const;
    BranchSwitchBlockers blockers() const;

Q_SIGNALS:
    // The switch succeeded; the dialog closes next.
    void branchSelected(const Issuer &branch);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool hasCloudSession() const;
    void startOpening();
    void redraw();
    void rebuildCards(const QList<Issuer> &branches, const std::optional<QString> &currentId);
    QWidget *branchCard(const Issuer &branch, bool current);

    IssuerProvider *m_issuers;
    SyncProvider *m_sync;
    CashRegisterProvider *m_cash;
    PdvProvider *m_pdv;
    CatalogProvider *m_catalog;
    SalespersonListOpener *m_salespersons;
    bool m_refreshing = false;
    bool m_selecting = false;
    bool m_opened = false;
    std::optional<QString> m_errorText;

    BusyButton *m_refresh = nullptr;
    WarningBanner *m_blockedBanner = nullptr;
    ErrorBanner *m_errorBanner = nullptr;
    QProgressBar *m_spinner = nullptr;
    QWidget *m_emptyCard = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsLayout = nullptr;
    // What the cards show now, so a redraw only rebuilds them when it changed.
    QList<Issuer> m_shownBranches;
    std::optional<QString> m_shownCurrentId;
    QList<QPushButton *> m_selectButtons;
};

} // namespace pellacorda
