#pragma once

#include <QList>
#include <QString>

namespace pellacorda {

// One printed line of a styled receipt, already wrapped by whoever made it.
struct StyledReceiptLine
{
    QString text;
    bool bold = false;
    bool center = false;
    bool doubleSize = false;
    bool fontB = false;

    friend bool operator==(const StyledReceiptLine &, const StyledReceiptLine &) = default;
};

// A receipt whose lines carry their own style, as a kitchen ticket is laid out.
class StyledReceiptDocument
{
public:
    explicit StyledReceiptDocument(QList<StyledReceiptLine> lines) : m_lines(std::move(lines)) {}

    const QList<StyledReceiptLine> &lines() const { return m_lines; }

private:
    QList<StyledReceiptLine> m_lines;
};

} // namespace pellacorda
