#pragma once

#include <QPointer>
#include <QWidget>

class QParallelAnimationGroup;

namespace pellacorda {

// Holds the view of the selected tab. A new view fades in while sliding up from a twentieth of its
// height below its place, and the old one fades out; the old view is deleted once the transition
// ends. The switcher owns its views.
class TabSwitcher : public QWidget
{
    Q_OBJECT
public:
    static constexpr int transitionMs = 300;

    explicit TabSwitcher(QWidget *parent = nullptr);

    // Shows `view` (none for an empty page), animated or at once.
    void setView(QWidget *view, bool animated);
    QWidget *view() const { return m_view; }
    // Ends a running transition now.
    void finishTransition();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_leaving;
    QPointer<QParallelAnimationGroup> m_transition;
};

} // namespace pellacorda
