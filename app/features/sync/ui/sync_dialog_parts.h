#pragma once

#include <QColor>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QDialog;
class QLabel;
class QToolButton;

namespace pellacorda {

class ProviderTree;

// The colours the sync dialogs tell their states with.
namespace SyncTint {
inline const QColor connected = QColor::fromRgba(0xFF0575D7);
inline const QColor offline = QColor::fromRgba(0xFF6C757D);
inline const QColor success = QColor::fromRgba(0xFF28A745);
inline const QColor warning = QColor::fromRgba(0xFFD97706);
inline const QColor failure = QColor::fromRgba(0xFFDC3545);
} // namespace SyncTint

// A line of text in `colour`, wrapped.
QLabel *syncNoticeLabel(const QString &objectName, const QColor &colour, QWidget *parent);

// A flat button showing the line icon `icon` in the text colour.
QToolButton *syncIconButton(const QString &icon, const QString &tooltip, QWidget *parent);

// A titled section that opens and closes under its toggle; closed at first.
class SyncCollapsibleSection : public QWidget
{
    Q_OBJECT
public:
    SyncCollapsibleSection(const QString &title,
                           const QString &sectionName,
                           const QString &toggleName,
                           QWidget *parent);

    // Where the section's controls go.
    QWidget *content() const { return m_content; }

private:
    QToolButton *m_toggle;
    QWidget *m_content;
};

// Opens the dialog `create` builds, for an operator who administers; anyone else sees the
// refusal in a snack bar over `parent` and nothing opens. Completes when the dialog is gone.
QCoro::Task<> openForAdministrator(ProviderTree &providers,
                                   QWidget *parent,
                                   const std::function<QDialog *()> &create);

} // namespace pellacorda
