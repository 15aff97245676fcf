#pragma once

#include <QLineEdit>

class QLabel;

namespace pellacorda {

// A money input that fills from the right as digits are typed ("1.234,56"), with "R$ " standing
// before the text and the hint "0,00".
class MoneyField : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyField(QWidget *parent = nullptr);

    // The amount typed, 0 for a blank field.
    double amount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placePrefix();

    QLabel *m_prefix;
};

} // namespace pellacorda
