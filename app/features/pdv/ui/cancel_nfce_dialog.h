#pragma once

#include "core/utils/clock.h"
#include "features/pdv/domain/nfce_record.h"
#include "features/pdv/ui/sale_details_dialog.h"

class QLabel;
class QPlainTextEdit;

namespace pellacorda {

// Asks for the fiscal justification the SEFAZ requires to cancel an NFC-e: at least 15
// characters without the blanks around it. It says how much of the legal window is left, taken
// anew whenever the text changes.
class SaleDetailsDialog::CancelNfceDialog : public QDialog
{
public:
    static constexpr qsizetype minimumLength = 15;

    CancelNfceDialog(NfceRecord record, Clock clock, QWidget *parent);

    // The trimmed justification; none when the user went back or clicked outside.
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, NfceRecord record, Clock clock);

private:
    void refresh();
    void confirm();
    void fitHeight();

    NfceRecord m_record;
    Clock m_clock;
    QLabel *m_remaining = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_error = nullptr;
    std::optional<QString> m_justification;
};

} // namespace pellacorda
