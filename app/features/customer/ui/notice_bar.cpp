/*
 * Shows a coloured message and hides it again through a single-shot timer.
 */
#include "features/customer/ui/notice_bar.h"

namespace pellacorda {

NoticeBar::NoticeBar(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("notice_bar"));
    setWordWrap(true);
    setMargin(10);
    hide();
    m_hide.setSingleShot(true);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void NoticeBar::show(const QString &text, Kind kind, std::chrono::milliseconds duration)
{
    // Fixed signal colours: they read the same in the light and the dark theme.
    static const char *const backgrounds[] = {"#2e7d32", "#b26a00", "#c62828"};
    // The colour is picked by the numeric value of `kind`, so the array must keep the order of the
    // enum.
    setStyleSheet(QStringLiteral("QLabel#notice_bar { background: %1; color: white; "
                                 "border-radius: 6px; }")
                      .arg(QLatin1String(backgrounds[int(kind)])));
    setText(text);
    setProperty("noticeKind", int(kind));
    // Qualified, because this class's own show() hides the inherited one.
    QLabel::show();
    raise();
    // Restarts a running timer: a second message after 3 s still gets its full 4 s.
    m_hide.start(duration);
}

} // namespace pellacorda
