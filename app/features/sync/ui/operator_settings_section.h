#pragma once

#include "features/sync/ui/salesperson_management_dialog.h"

#include <QFrame>

class QLabel;

namespace pellacorda {

class OperatorSessionProvider;

// The settings card of the branch's salespersons: open them on the web portal, list them, create
// one. Shown only to an operator who administers.
class OperatorSettingsSection : public QFrame
{
    Q_OBJECT
public:
    OperatorSettingsSection(OperatorSessionProvider *operatorSession,
                            SalespersonServices services,
                            QWidget *parent = nullptr);

private:
    void refresh();

    OperatorSessionProvider *m_operatorSession;
    SalespersonServices m_services;
    QLabel *m_title = nullptr;
};

} // namespace pellacorda
