#pragma once

#include <QAbstractButton>

namespace pellacorda {

// An on/off switch: a rounded track that fills with the theme's primary colour when on, and a
// round thumb that sits on the side of its state. Checkable; a click or Space toggles it.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace pellacorda
