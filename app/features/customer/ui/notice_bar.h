#pragma once

#include <QLabel>
#include <QTimer>

namespace pellacorda {

// A one-line message at the foot of a screen or dialog that hides itself after a while: green for
// a success, amber for a missing input, red for a failure.
class NoticeBar : public QLabel
{
    Q_OBJECT
public:
    enum class Kind { success, warning, failure };

    explicit NoticeBar(QWidget *parent = nullptr);

    void show(const QString &text, Kind kind, std::chrono::milliseconds duration = defaultDuration);

    static constexpr std::chrono::milliseconds defaultDuration{4000};

private:
    QTimer m_hide;
};

} // namespace pellacorda
