#pragma once

#include <QLineEdit>

class QLabel;

namespace pellacorda {

// A text field with a fixed text standing before what is typed ("R$ "), which is never part of
// the text.
class PrefixedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PrefixedLineEdit(const QString &prefix, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placePrefix();

    QLabel *m_prefix;
};

} // namespace pellacorda
