#pragma once

#include <qcoro/qcorotask.h>

#include <QFrame>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace pellacorda {

class IssuerCloud;
class IssuerProvider;
class ProviderTree;

// The settings card of the company data: the active issuer, the doors to the branch choice, the
// certificate, the issuer form and the web portal, and the push of a local issuer to the backend.
// Without an issuer state it shows nothing.
class IssuerSettingsSection : public QFrame
{
    Q_OBJECT
public:
    // Reads the issuer state and its cloud from `providers`, which must outlive the card.
    explicit IssuerSettingsSection(ProviderTree &providers, QWidget *parent = nullptr);

    // "Enviar para o Site": the issuer sent to the backend, then read again.
    QCoro::Task<> pushIssuer();

private:
    void refresh();
    QWidget *buildBody();
    QWidget *buildIssuerDetails();
    QWidget *buildStatusRow();

    ProviderTree &m_providers;
    IssuerProvider *m_issuers;
    IssuerCloud *m_cloud;
    QPushButton *m_branchButton = nullptr;
    QPushButton *m_certificateButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_webButton = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace pellacorda
