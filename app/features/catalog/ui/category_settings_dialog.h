#pragma once

#include "features/catalog/domain/catalog_repository.h"

#include <qcoro/qcorotask.h>

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pellacorda {

class CatalogProvider;

// Where categories are created, renamed, removed and shown in or hidden from the point of sale.
// One change runs at a time; every control waits while it does.
class CategorySettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CategorySettingsDialog(CatalogProvider &catalog, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The rows as "name" for a shown category and "(name)" for a hidden one.
    QStringList rows() const;
    QString errorText() const;

    // What the controls run once the user confirmed them.
    QCoro::Task<> addCategory(QString name);
    QCoro::Task<> setVisible(QString name, bool visible);
    QCoro::Task<> rename(QString oldName, QString newName);
    QCoro::Task<> remove(QString name);

private:
    QCoro::Task<> load();
    QCoro::Task<> change(std::function<QCoro::Task<>()> operation);
    void rebuildRows();
    void askRename(const QString &name);
    void askRemove(const QString &name);

    CatalogProvider &m_catalog;
    std::optional<QList<CategorySetting>> m_settings;
    bool m_busy = false;
    std::optional<QString> m_error;
    QLineEdit *m_newCategory;
    QPushButton *m_add;
    QPushButton *m_close;
    QLabel *m_errorLine;
    QWidget *m_rows;
    QVBoxLayout *m_rowLayout;
};

} // namespace pellacorda
