#pragma once

#include <QWidget>

namespace pellacorda {

// A translucent veil over a whole window while a modal dialog stands above it; it follows the
// window's size and goes when `dialog` goes.
class PageDimmer : public QWidget
{
    Q_OBJECT
public:
    // Nothing is drawn without a window.
    static void dimUnder(QWidget *dialog, QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit PageDimmer(QWidget *window);
};

} // namespace pellacorda
