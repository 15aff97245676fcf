#pragma once

#include "core/utils/clock.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace pellacorda {

// Values of an NFC-e's `status`.
namespace NfceStatus {
inline constexpr qint64 authorized = 1;
inline constexpr qint64 cancelled = 2;
} // namespace NfceStatus

// Every field of a record, so one is built with named arguments.
struct NfceRecordFields
{
    QString id{}; // the NFC-e's id at the backend; its cancellation addresses it
    QString saleId{};
    std::optional<QString> remoteSaleId{};
    QString accessKey{};
    QString series = QStringLiteral("1");
    qint64 number = 0;
    qint64 status = NfceStatus::authorized;
    std::optional<QString> qrCode{};
    std::optional<QString> pdfPath{};
    std::optional<QString> xmlPath{};
    std::optional<QString> xmlCancellationUrl{};
    std::optional<QString> cancelJustification{};
    // The authorisation time; the cancellation window counts from it. Written with "Z" when the
    // backend gave a zone, as local time otherwise.
    TimePoint issuedAt{};
    bool issuedAtUtc = false;
    std::optional<TimePoint> cancelledAt{};
};

// What `NfceRecord::copyWith` sets; an absent value keeps the current one, so nothing can be
// cleared through it.
struct NfceRecordChanges
{
    std::optional<qint64> status{};
    std::optional<QString> pdfPath{};
    std::optional<QString> xmlPath{};
    std::optional<QString> xmlCancellationUrl{};
    std::optional<QString> cancelJustification{};
    std::optional<TimePoint> cancelledAt{};
};

// The NFC-e of one sale, as the program keeps it in `nfce_document`.
class NfceRecord
{
public:
    static constexpr std::chrono::microseconds cancelWindow{1'800'000'000};

    explicit NfceRecord(NfceRecordFields fields = {}) : m_fields(std::move(fields)) {}

    // A stored row, read leniently: numbers from numbers or numeric texts (0 and 1 otherwise),
    // NULL texts empty, a NULL series "1", an unreadable `issued_at` the current time.
    static NfceRecord fromMap(const nlohmann::ordered_json &row,
                              const Clock &clock = systemClock());
    // The fourteen columns, absent values null.
    nlohmann::ordered_json toMap() const;

    NfceRecord copyWith(const NfceRecordChanges &changes) const;

    // "Cancelada" for a cancelled NFC-e, else "Autorizada".
    QString statusLabel() const;
    // "000123 • Série 1": the number left-filled to six digits, never cut.
    QString formattedNumber() const;
    // Authorised and at most 30 minutes (to the microsecond) since `issuedAt`; a time before it
    // also allows it.
    bool canCancelAt(TimePoint now) const;
    // What is left of the 30 minutes; zero once they are over.
    std::chrono::microseconds remainingCancelTimeAt(TimePoint now) const;

    const QString &id() const { return m_fields.id; }
    const QString &saleId() const { return m_fields.saleId; }
    const std::optional<QString> &remoteSaleId() const { return m_fields.remoteSaleId; }
    const QString &accessKey() const { return m_fields.accessKey; }
    const QString &series() const { return m_fields.series; }
    qint64 number() const { return m_fields.number; }
    qint64 status() const { return m_fields.status; }
    const std::optional<QString> &qrCode() const { return m_fields.qrCode; }
    const std::optional<QString> &pdfPath() const { return m_fields.pdfPath; }
    const std::optional<QString> &xmlPath() const { return m_fields.xmlPath; }
    const std::optional<QString> &xmlCancellationUrl() const { return m_fields.xmlCancellationUrl; }
    const std::optional<QString> &cancelJustification() const
    {
        return m_fields.cancelJustification;
    }
    TimePoint issuedAt() const { return m_fields.issuedAt; }
    bool issuedAtUtc() const { return m_fields.issuedAtUtc; }
    const std::optional<TimePoint> &cancelledAt() const { return m_fields.cancelledAt; }
    const NfceRecordFields &fields() const { return m_fields; }

    friend bool operator==(const NfceRecord &a, const NfceRecord &b)
    {
        return a.toMap() == b.toMap();
    }

private:
    NfceRecordFields m_fields;
};

// Whether an ISO-8601 date-time text names its zone ("Z" or an offset).
bool isoTextHasZone(const QString &text);

} // namespace pellacorda
