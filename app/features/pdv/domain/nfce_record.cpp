/*
 * Turns an NFC-e record into a stored row and back, and answers how long it can still be
 * cancelled. Reading goes through small lenient helpers that yield nothing for an absent or
 * unusable value, and `fromMap` then picks the default for each column. Records are changed only
 * by building a new one from a copy of the fields. The time questions take the current moment from
 * the caller, so they read no clock themselves.
 */
#include "features/pdv/domain/nfce_record.h"

#include "core/utils/json_row.h"

namespace pellacorda {
namespace {

using Json = nlohmann::ordered_json;

// A number as an integer, or a text that parses as one.
std::optional<qint64> integerOf(const Json &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end())
        return std::nullopt;
    // Goes through double, so a fraction is cut off: 12.9 becomes 12. The text "12.9" is not a
    // whole number and yields nothing instead.
    if (found->is_number())
        return qint64(found->get<double>());
    if (found->is_string()) {
        bool ok = false;
        const qint64 value =
            QString::fromStdString(found->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> textOf(const Json &row, const char *key)
{
    const auto found = row.find(key);
    if (found == row.end() || found->is_null())
        return std::nullopt;
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    // Values that are not text keep their JSON form, so a series stored as the number 1 is read as
    // "1".
    return QString::fromStdString(found->dump());
}

Json timeText(TimePoint time, bool utc)
{
    return (utc ? utcIsoTimestamp(time) : localIsoTimestamp(time)).toStdString();
}

} // namespace

bool isoTextHasZone(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The date part holds the only hyphens before the time.
    const QString time = trimmed.mid(10);
    // For "2024-05-01T10:00:00-03:00" the part searched is "T10:00:00-03:00", where a hyphen can
    // only belong to the offset.
    return time.contains(u'Z') || time.contains(u'z') || time.contains(u'+') || time.contains(u'-');
}

NfceRecord NfceRecord::fromMap(const Json &row, const Clock &clock)
{
    NfceRecordFields fields;
    fields.id = textOf(row, "id").value_or(QString());
    fields.saleId = textOf(row, "sale_id").value_or(QString());
    fields.remoteSaleId = textOf(row, "remote_sale_id");
    fields.accessKey = textOf(row, "access_key").value_or(QString());
    fields.series = textOf(row, "series").value_or(QStringLiteral("1"));
    fields.number = integerOf(row, "number").value_or(0);
    fields.status = integerOf(row, "status").value_or(NfceStatus::authorized);
    fields.qrCode = textOf(row, "qr_code");
    fields.pdfPath = textOf(row, "pdf_path");
    fields.xmlPath = textOf(row, "xml_path");
    fields.xmlCancellationUrl = textOf(row, "xml_cancellation_url");
    fields.cancelJustification = textOf(row, "cancel_justification");
    const QString issued = textOf(row, "issued_at").value_or(QString());
    if (const std::optional<TimePoint> time = parseIsoTimestamp(issued)) {
        fields.issuedAt = *time;
        fields.issuedAtUtc = isoTextHasZone(issued);
    } else {
        // The zone flag stays false here, so this substitute time is written back as local time.
        fields.issuedAt = std::chrono::floor<std::chrono::microseconds>(clock());
    }
    // An unreadable cancellation time is left absent; unlike `issued_at`, it is not replaced by
    // the current time.
    if (const std::optional<QString> cancelled = textOf(row, "cancelled_at"))
        fields.cancelledAt = parseIsoTimestamp(*cancelled);
    return NfceRecord(std::move(fields));
}

Json NfceRecord::toMap() const
{
    const NfceRecordFields &f = m_fields;
    // Equality of two records compares this map, so a column added or dropped here also changes
    // which records count as equal.
    return {
        {"id", f.id.toStdString()},
        {"sale_id", f.saleId.toStdString()},
        {"remote_sale_id", JsonRow::textOrNull(f.remoteSaleId)},
        {"access_key", f.accessKey.toStdString()},
        {"series", f.series.toStdString()},
        {"number", f.number},
        {"status", f.status},
        {"qr_code", JsonRow::textOrNull(f.qrCode)},
        {"pdf_path", JsonRow::textOrNull(f.pdfPath)},
        {"xml_path", JsonRow::textOrNull(f.xmlPath)},
        {"xml_cancellation_url", JsonRow::textOrNull(f.xmlCancellationUrl)},
        {"cancel_justification", JsonRow::textOrNull(f.cancelJustification)},
        {"issued_at", timeText(f.issuedAt, f.issuedAtUtc)},
        {"cancelled_at", f.cancelledAt ? timeText(*f.cancelledAt, false) : Json()},
    };
}

NfceRecord NfceRecord::copyWith(const NfceRecordChanges &changes) const
{
    // Only the status, file paths, cancellation URL, justification and cancellation time can
    // change; the identity, number and issue time carry over.
    NfceRecordFields fields = m_fields;
    fields.status = changes.status.value_or(fields.status);
    if (changes.pdfPath)
        fields.pdfPath = changes.pdfPath;
    if (changes.xmlPath)
        fields.xmlPath = changes.xmlPath;
    if (changes.xmlCancellationUrl)
        fields.xmlCancellationUrl = changes.xmlCancellationUrl;
    if (changes.cancelJustification)
        fields.cancelJustification = changes.cancelJustification;
    if (changes.cancelledAt)
        fields.cancelledAt = changes.cancelledAt;
    return NfceRecord(std::move(fields));
}

QString NfceRecord::statusLabel() const
{
    // Any status other than cancelled gets the second label, whereas `canCancelAt` asks for
    // exactly the authorised value.
    return m_fields.status == NfceStatus::cancelled ? QStringLiteral("Cancelada")
                                                    : QStringLiteral("Autorizada");
}

QString NfceRecord::formattedNumber() const
{
    return QStringLiteral("%1 • Série %2")
        .arg(QString::number(m_fields.number).rightJustified(6, u'0'), m_fields.series);
}

bool NfceRecord::canCancelAt(TimePoint now) const
{
    if (m_fields.status != NfceStatus::authorized)
        return false;
    // Exactly 30 minutes is 1,800,000,000 microseconds and still passes; one microsecond more does
    // not. An issue time ahead of `now` gives a negative age, which passes as well.
    return std::chrono::floor<std::chrono::microseconds>(now - m_fields.issuedAt) <= cancelWindow;
}

std::chrono::microseconds NfceRecord::remainingCancelTimeAt(TimePoint now) const
{
    const auto left =
        cancelWindow - std::chrono::floor<std::chrono::microseconds>(now - m_fields.issuedAt);
    // At exactly 30 minutes this is zero while `canCancelAt` still allows the cancellation, so
    // zero alone does not mean refusal. The status is not looked at, and an issue time two minutes
    // ahead of `now` gives 32 minutes.
    return left.count() < 0 ? std::chrono::microseconds(0) : left;
}

} // namespace pellacorda
