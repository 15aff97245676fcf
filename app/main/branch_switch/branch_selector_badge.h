#pragma once

#include <QFrame>

#include <qcoro/qcorotask.h>

class QLabel;

namespace pellacorda {

class ElidedLabel;
class IssuerProvider;
class OperatorSessionProvider;
class ProviderTree;

// The top bar's badge of the branch this terminal sells for. An administrator taps it to switch
// the branch, or to enter the company when there is none yet; anyone else sees a padlock and is
// told only the manager may change it. Nobody may change it without an operator session.
class BranchSelectorBadge : public QFrame
{
    Q_OBJECT
public:
    explicit BranchSelectorBadge(ProviderTree &providers, QWidget *parent = nullptr);

    bool mayChange() const;
    bool hasBranch() const;
    QString text() const;

    // What a tap does: the refusal, the branch dialog or the company form.
    QCoro::Task<> handleTap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    ProviderTree &m_providers;
    IssuerProvider *m_issuers;
    OperatorSessionProvider *m_operatorSession;
    QLabel *m_shopIcon = nullptr;
    ElidedLabel *m_text = nullptr;
    QLabel *m_dropdownIcon = nullptr;
    QLabel *m_lockIcon = nullptr;
    bool m_restyling = false;
};

} // namespace pellacorda
