#pragma once

#include <QLabel>

namespace pellacorda {

// One line that ends in "…" when there is no room for all of it; the whole text is its tooltip.
// It needs no width at all, so a long text never pushes its neighbours out of view, and shows
// all of it where a layout has the room.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace pellacorda
