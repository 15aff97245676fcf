#pragma once

#include <QDialog>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pellacorda {

class UpdateProvider;

// Asks whether to install the available release and follows its download. Neither Escape nor a
// click beside it closes it: it goes only by "Não", which a mandatory release does not offer.
class UpdateDialog : public QDialog
{
    Q_OBJECT
public:
    UpdateDialog(UpdateProvider &updates, QWidget *parent = nullptr);

    // Opens the dialog over `parent` and waits until it is gone.
    static QCoro::Task<> show(UpdateProvider &updates, QWidget *parent);
    using QDialog::show;

    // Escape and the gate's closing of dialogs land here; only "Não" closes.
    void reject() override {}

private:
    void refresh();
    QCoro::Task<> installNow();

    UpdateProvider &m_updates;
    QLabel *m_title;
    QLabel *m_error;
    QProgressBar *m_progress;
    QLabel *m_progressText;
    QLabel *m_installing;
    QPushButton *m_declineButton;
    QPushButton *m_acceptButton;
    QPushButton *m_restartButton;
};

} // namespace pellacorda
