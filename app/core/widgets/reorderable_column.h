#pragma once

#include <QList>
#include <QWidget>

class QFrame;
class QVBoxLayout;

namespace pellacorda {

// A column of entries the user reorders by dragging each entry's handle: pressing the handle
// grabs the entry, a line shows where it will land, and releasing the button moves it there.
class ReorderableColumn : public QWidget
{
    Q_OBJECT
public:
    explicit ReorderableColumn(QWidget *parent = nullptr);

    // Appends `entry`; only `handle`, a widget inside it, starts a drag.
    void addEntry(QWidget *entry, QWidget *handle);

signals:
    // An entry was dropped elsewhere: it is now at `to`, the others moved up or down.
    void moved(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The gap (0 to the number of entries) nearest to `y`, in the column's coordinates.
    int gapAt(int y) const;
    void showIndicatorAt(int gap);

    QVBoxLayout *m_layout;
    QFrame *m_indicator;
    QList<QWidget *> m_entries;
    QList<QWidget *> m_handles;
    int m_dragged = -1;
};

} // namespace pellacorda
