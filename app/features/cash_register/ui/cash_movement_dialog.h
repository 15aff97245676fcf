#pragma once

#include "features/cash_register/domain/cash_movement_type.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace pellacorda {

class BusyButton;
class CashRegisterProvider;
class MoneyField;

// Records a supply (cash put into the drawer, with a reason) or, for any other type, a bleed
// (cash taken out under a bleed category). While it stores, nothing in it can be used and it
// cannot be left.
class CashMovementDialog : public QDialog
{
    Q_OBJECT
public:
    // True after a stored movement, false from the close button, none when dismissed (Escape).
    static QCoro::Task<std::optional<bool>>
    show(CashRegisterProvider &cash, CashMovementType type, QWidget *parent);
    using QDialog::show;

    CashMovementDialog(CashRegisterProvider &cash,
                       CashMovementType type,
                       QWidget *parent = nullptr);

    bool isSupply() const { return m_supply; }
    bool isBusy() const;
    void reject() override;

    // The confirm button: checks the amount, the reason of a supply and the category of a bleed,
    // in that order, then stores the movement.
    QCoro::Task<> handleSubmit();
    QCoro::Task<> loadCategories();

private:
    QCoro::Task<> manageCategories();
    QString reasonText() const;
    bool categoryListed(const QString &id) const;
    void showError(std::optional<QString> text);
    void followService();
    void fillCategories();

    CashRegisterProvider &m_cash;
    bool m_supply;
    std::optional<QString> m_error;
    std::optional<QString> m_selectedCategoryId;
    std::optional<QString> m_categoriesError;
    bool m_submitting = false;
    bool m_loadingCategories = false;

    QToolButton *m_close = nullptr;
    MoneyField *m_amount;
    QLineEdit *m_supplyReason = nullptr;
    QPlainTextEdit *m_bleedReason = nullptr;
    QProgressBar *m_categoriesLoading = nullptr;
    QComboBox *m_category = nullptr;
    QLabel *m_categoriesErrorLine = nullptr;
    QPushButton *m_reloadCategories = nullptr;
    QLabel *m_noCategories = nullptr;
    QPushButton *m_manageCategories = nullptr;
    QLabel *m_errorLine;
    BusyButton *m_confirm;
};

} // namespace pellacorda
