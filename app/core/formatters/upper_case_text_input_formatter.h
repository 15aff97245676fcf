#pragma once

#include "core/formatters/text_input_formatter.h"

namespace pellacorda {

// Code fields: what is typed is shown in upper case. A letter can grow when upper-cased ("ß"
// becomes "SS"), so the selection is moved along with it.
class UpperCaseTextInputFormatter : public TextInputFormatter
{
public:
    TextEditValue formatEditUpdate(const TextEditValue &oldValue,
                                   const TextEditValue &newValue) const override;
};

} // namespace pellacorda
