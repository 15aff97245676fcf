#pragma once

#include <QLayout>
#include <QList>

namespace pellacorda {

// Lays its items out in lines, starting a new line when the next does not fit; each line starts
// at the left, or ends at the right with `Qt::AlignRight`.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent, Qt::Alignment lineAlignment = Qt::AlignLeft);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    static constexpr int gap = 8;

    // The height the items take in `rect`'s width; placed there when `apply`.
    int place(const QRect &rect, bool apply) const;

    Qt::Alignment m_lineAlignment;
    QList<QLayoutItem *> m_items;
};

} // namespace pellacorda
