#pragma once

#include "core/widgets/prefixed_line_edit.h"

namespace pellacorda {

// A money input that fills from the right as digits are typed ("1.234,56"), with "R$ " standing
// before the text and the hint "0,00".
class MoneyField : public PrefixedLineEdit
{
    Q_OBJECT
public:
    explicit MoneyField(QWidget *parent = nullptr);

    // The amount typed, 0 for a blank field.
    double amount() const;
};

} // namespace pellacorda
