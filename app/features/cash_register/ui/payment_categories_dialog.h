#pragma once

#include <qcoro/qcorotask.h>

#include "features/cash_register/domain/payment_category.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace pellacorda {

class BusyButton;
class CashRegisterProvider;

// Where an administrator creates, renames and removes the bleed categories. One change runs at
// a time; while one runs, or the list loads, every control waits and the dialog cannot be closed.
class PaymentCategoriesDialog : public QDialog
{
    Q_OBJECT
public:
    // Completes once the dialog is closed.
    static QCoro::Task<> show(CashRegisterProvider &cash, QWidget *parent);
    using QDialog::show;

    explicit PaymentCategoriesDialog(CashRegisterProvider &cash, QWidget *parent = nullptr);

    bool isBusy() const { return m_saving || m_loading; }
    void reject() override;

    // "Nova Categoria", a row's edit button and "Cancelar".
    void startCreating();
    void startEditing(const PaymentCategory &category);
    void cancelForm();
    // The form's "Salvar" and Enter in its field: checks the name, then creates or renames.
    QCoro::Task<> save();
    // A row's remove button; no confirmation is asked.
    QCoro::Task<> remove(QString id);
    QCoro::Task<> load();

private:
    // Runs one change with the saving flag set; false when it failed (the error then shows) or
    // the dialog went meanwhile.
    QCoro::Task<bool> mutate(const std::function<QCoro::Task<>()> &change);
    void showForm(std::optional<QString> editingId, const QString &name);
    void hideForm();
    void rebuild();
    void rebuildRows();

    CashRegisterProvider &m_cash;
    std::optional<QString> m_editingId;
    bool m_formVisible = false;
    bool m_saving = false;
    bool m_loading = true;
    std::optional<QString> m_error;
    // The list the rows show; none before the first build.
    std::optional<QList<PaymentCategory>> m_shownCategories;

    QProgressBar *m_loadingBar;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
    QWidget *m_form;
    QLabel *m_nameLabel;
    QLineEdit *m_name;
    QLabel *m_nameCounter;
    QPushButton *m_cancel;
    BusyButton *m_save;
    QLabel *m_errorLine;
    QPushButton *m_reload;
    QProgressBar *m_savingBar;
    QPushButton *m_new;
    QPushButton *m_close;
};

} // namespace pellacorda
