/*
 * Converts an issuer between its stored row, the backend's JSON and the in-memory struct, and
 * derives labels and certificate state from it. Both readers settle the country first, because it
 * decides how the document is cleaned and which currency is assumed. Rows are read leniently, with
 * defaults for missing columns, while a backend branch with nested parts of the wrong kind raises
 * FormatError. Towards the backend, texts are cut to fixed lengths and the JSON takes one of three
 * shapes: Brazilian individual, Brazilian company or foreign issuer.
 */
#include "features/issuer/domain/issuer.h"

#include "core/domain/errors.h"
#include "core/formatters/brazilian_document.h"
#include "core/utils/unicode_text.h"
#include "features/issuer/domain/issuer_values.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace pellacorda {
namespace {

using namespace IssuerValues;

const QString brazil = QStringLiteral("BR");

// Missing and blank codes both mean Brazil, so the result is never empty: " br " gives "BR" and "
// " gives "BR" too.
QString countryOf(const std::optional<QString> &code)
{
    const QString country = code.value_or(brazil).trimmed().toUpper();
    return country.isEmpty() ? brazil : country;
}

// The fallback follows the country, not the text: a blank code gives BRL for a Brazilian issuer
// and USD for any other, while " eur " gives "EUR" for both.
QString currencyOf(const std::optional<QString> &code, bool brazilian)
{
    const QString fallback = brazilian ? QStringLiteral("BRL") : QStringLiteral("USD");
    const QString currency = code.value_or(fallback).trimmed().toUpper();
    return currency.isEmpty() ? fallback : currency;
}

// Foreign documents follow no known pattern here, so only the surrounding spaces go.
QString documentOf(const QString &document, bool brazilian)
{
    return brazilian ? BrazilianDocument::normalize(document) : document.trimmed();
}

// ---- rows

bool rowTruth(const QVariant &value, bool missing)
{
    if (value.isNull())
        return missing;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Among numbers only 1 reads as true; 2 reads as false, unlike in rowActive, where any number
    // but 0 is true.
    if (isNumber(value))
        return value.toDouble() == 1;
    return false;
}

// Only 0 and false read as false; anything else, missing included, as true.
bool rowActive(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return !(isNumber(value) && value.toDouble() == 0);
}

std::optional<qint64> rowInteger(const QVariant &value)
{
    // Tested before the general number case, so that fractions go through wholePart and not
    // through QVariant's own conversion. Text further down must be a whole number: "12" gives 12,
    // "12a" gives nothing.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return wholePart(value.toDouble());
    if (isNumber(value))
        return value.toLongLong();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok);
    return ok ? std::optional(parsed) : std::nullopt;
}

// A missing column and an unreadable time look the same to the caller. fromMap replaces both with
// the present for the creation and update times, but leaves the sync time empty.
std::optional<TimePoint> rowTime(const QVariantMap &row, const char *key)
{
    const std::optional<QString> stored = text(row, {key});
    return stored ? parseIsoTimestamp(*stored) : std::nullopt;
}

QVariant nullable(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// ---- backend JSON

// A nested object; a present value of another kind is a malformed branch.
const Json &objectMember(const Json &object, const char *key)
{
    // Static because a reference to it is returned; a local object would be gone by the time the
    // caller reads it. Callers use empty() to recognise an absent member, so a present but empty
    // object counts as absent as well.
    static const Json empty = Json::object();
    const Json *value = member(object, key);
    if (!value)
        return empty;
    if (!value->is_object())
        throw FormatError(
            QStringLiteral("Filial do servidor com \"%1\" inválido.").arg(QLatin1String(key)));
    return *value;
}

// Not the opposite of isFalse: an absent or non-boolean value is neither. A test with isTrue
// therefore defaults to false, and one with !isFalse defaults to true.
bool isTrue(const Json *value)
{
    return value && value->is_boolean() && value->get<bool>();
}

bool isFalse(const Json *value)
{
    return value && value->is_boolean() && !value->get<bool>();
}

double decimalOf(const Json *value, double fallback)
{
    if (!value)
        return fallback;
    if (value->is_number())
        return value->get<double>();
    // Text is read with a decimal point whatever the locale: " 1.25 " gives 1.25, while "1,25"
    // does not parse and gives the fallback.
    if (value->is_string()) {
        bool ok = false;
        const double parsed =
            QString::fromStdString(value->get<std::string>()).trimmed().toDouble(&ok);
        // "nan" and "inf" read as numbers, but no rate is either.
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return fallback;
}

std::optional<QString> trimmedText(const Json &object, std::initializer_list<const char *> keys)
{
    return nonEmptyTrimmed(text(object, keys));
}

IssuerAddress addressFromJson(const Json &address)
{
    QString state = text(address, {"uf", "state"}).value_or(QString());
    // Only a two-character state is treated as an abbreviation: " sp " becomes "SP", while a
    // longer name keeps its spelling and spaces.
    if (state.trimmed().size() == 2)
        state = state.trimmed().toUpper();
    return {
        .street = text(address, {"street"}).value_or(QString()),
        .streetNumber = text(address, {"street_number", "number"}).value_or(QString()),
        .complement = text(address, {"complement"}).value_or(QString()),
        .district = text(address, {"district"}).value_or(QString()),
        .postalCode = text(address, {"postal_code"}).value_or(QString()),
        .city = text(address, {"city", "city_name"}).value_or(QString()),
        .state = state,
        .cityLocationId = trimmedText(address, {"city_id", "city_location"}),
        .stateLocationId = trimmedText(address, {"state_id", "state_location"}),
    };
}

// The limit counts UTF-16 units, not the bytes of the result: "ção" has 3 units and becomes 5
// bytes of UTF-8. Absent text gives an empty string.
std::string cut(const std::optional<QString> &text, qsizetype max)
{
    return Issuer::truncate(text.value_or(QString()), max).toStdString();
}

// The first value that is present.
std::optional<QString> orElse(const std::optional<QString> &first,
                              const std::optional<QString> &second)
{
    // Presence counts, not content: an empty first text still hides the second.
    return first ? first : second;
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

} // namespace

Issuer Issuer::fromMap(const QVariantMap &row, const Clock &clock)
{
    const QString country = countryOf(text(row, {"country_code"}));
    const bool brazilian = country == brazil;
    const QString document =
        documentOf(text(row, {"document", "cnpj", "cpf"}).value_or(QString()), brazilian);
    // A missing type means a company, yet a Brazilian document of 11 characters, the length of a
    // CPF, makes an individual even when the row says "pj". The length is taken from the
    // normalised document, so this must follow documentOf.
    const bool individual = text(row, {"person_type"}).value_or(QStringLiteral("pj")).toLower() ==
                                QLatin1String("pf") ||
                            (brazilian && document.size() == 11);
    // Both values are used only when the column holds a number; otherwise crt becomes 1 and the
    // credit rate 1.0.
    const QVariant crt = row.value(QStringLiteral("crt"));
    const QVariant rate = row.value(QStringLiteral("aliquota_credito"));
    // The clock is read once, so a row lacking both times gets the same moment for creation and
    // update.
    const TimePoint now = clock();
    // Designated initialisers must follow the declaration order of the struct, and a member left
    // out silently takes its default. A new field therefore needs an entry here, in fromApiJson
    // and in toMap.
    return {
        .id = text(row, {"id"}).value_or(QString()),
        .name = text(row, {"name", "razao_social"}).value_or(QString()),
        .fancyName = text(row, {"fancy_name"}),
        .document = document,
        .personType = individual ? IssuerPersonType::pf : IssuerPersonType::pj,
        .stateRegistry = text(row, {"state_registry"}),
        .municipalRegistry = text(row, {"municipal_registry"}),
        .mainCnae = text(row, {"main_cnae"}),
        .crt = isNumber(crt) ? int(rowInteger(crt).value_or(1)) : 1,
        .aliquotaCredito = isNumber(rate) ? rate.toDouble() : 1.0,
        .phoneNumber = text(row, {"phone_number"}),
        .email = text(row, {"email"}),
        .address = IssuerAddress::fromMap(row),
        .isMainCompany = rowTruth(row.value(QStringLiteral("is_main_company")), false),
        .isActive = rowActive(row.value(QStringLiteral("is_active"))),
        .syncStatus = text(row, {"sync_status"}).value_or(IssuerSyncStatus::localOnly),
        .isFiscal = rowTruth(row.value(QStringLiteral("is_fiscal")), false),
        .hasCertificate = rowTruth(row.value(QStringLiteral("has_certificate")), false),
        .hasNfceCsc = rowTruth(row.value(QStringLiteral("has_nfce_csc")), false),
        .certificateExpiryDate = text(row, {"certificate_expiry_date"}),
        .countryCode = country,
        .currencyCode = currencyOf(text(row, {"currency_code"}), brazilian),
        .hasFiscalConfig = rowTruth(row.value(QStringLiteral("has_fiscal_config")), false),
        .nfceIdCsc = text(row, {"nfce_id_csc"}),
        .nfceSerie = text(row, {"nfce_serie"}),
        .nfceNumber = rowInteger(row.value(QStringLiteral("nfce_number"))),
        .nfceDanfeOrientation = text(row, {"nfce_danfe_orientation"}),
        .nfceEnvType = text(row, {"nfce_env_type"}),
        .nfceConfigSyncedAt = rowTime(row, "nfce_config_synced_at"),
        .createdAt = rowTime(row, "created_at").value_or(now),
        .updatedAt = rowTime(row, "updated_at").value_or(now),
    };
}

// An absent optional is written as a null entry and not left out, so the map has the same keys for
// every issuer.
QVariantMap Issuer::toMap() const
{
    // Flags are stored as 1 and 0, the numbers that rowTruth and rowActive read back as true and
    // false.
    const auto flag = [](bool value) { return QVariant(value ? 1 : 0); };
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("fancy_name"), nullable(fancyName)},
        {QStringLiteral("document"), BrazilianDocument::normalize(document)},
        {QStringLiteral("person_type"), issuerPersonTypeName(personType)},
        {QStringLiteral("state_registry"), nullable(stateRegistry)},
        {QStringLiteral("municipal_registry"), nullable(municipalRegistry)},
        {QStringLiteral("main_cnae"), nullable(mainCnae)},
        {QStringLiteral("crt"), crt},
        {QStringLiteral("aliquota_credito"), aliquotaCredito},
        {QStringLiteral("phone_number"), nullable(phoneNumber)},
        {QStringLiteral("email"), nullable(email)},
        {QStringLiteral("street"), address.street},
        {QStringLiteral("street_number"), address.streetNumber},
        {QStringLiteral("complement"), address.complement},
        {QStringLiteral("district"), address.district},
        {QStringLiteral("postal_code"), address.postalCode},
        {QStringLiteral("city"), address.city},
        {QStringLiteral("state"), address.state},
        {QStringLiteral("city_location_id"), nullable(address.cityLocationId)},
        {QStringLiteral("state_location_id"), nullable(address.stateLocationId)},
        {QStringLiteral("is_main_company"), flag(isMainCompany)},
        {QStringLiteral("is_active"), flag(isActive)},
        {QStringLiteral("sync_status"), syncStatus},
        {QStringLiteral("created_at"), localIsoTimestamp(createdAt)},
        {QStringLiteral("updated_at"), localIsoTimestamp(updatedAt)},
        {QStringLiteral("is_fiscal"), flag(isFiscal)},
        {QStringLiteral("has_certificate"), flag(hasCertificate)},
        {QStringLiteral("has_nfce_csc"), flag(hasNfceCsc)},
        {QStringLiteral("certificate_expiry_date"), nullable(certificateExpiryDate)},
        {QStringLiteral("country_code"), countryCode},
        {QStringLiteral("currency_code"), currencyCode},
        {QStringLiteral("has_fiscal_config"), flag(hasFiscalConfig)},
        {QStringLiteral("nfce_id_csc"), nullable(nfceIdCsc)},
        {QStringLiteral("nfce_serie"), nullable(nfceSerie)},
        {QStringLiteral("nfce_number"), nfceNumber ? QVariant(*nfceNumber) : QVariant()},
        {QStringLiteral("nfce_danfe_orientation"), nullable(nfceDanfeOrientation)},
        {QStringLiteral("nfce_env_type"), nullable(nfceEnvType)},
        {QStringLiteral("nfce_config_synced_at"),
         nfceConfigSyncedAt ? QVariant(localIsoTimestamp(*nfceConfigSyncedAt)) : QVariant()},
    };
}

Issuer Issuer::fromApiJson(const nlohmann::ordered_json &json, const Clock &clock)
{
    if (!json.is_object())
        throw FormatError(QStringLiteral("Filial do servidor inválida."));
    const Json &company = objectMember(json, "company");
    const Json &individual = objectMember(json, "individual");
    const Json &branch = objectMember(json, "branch");
    const Json &address = objectMember(json, "address");
    const Json &certificate = objectMember(json, "certificate");
    const Json &fiscal = objectMember(json, "fiscal_config");

    // The top-level code wins over the one inside the branch; with neither, countryOf assumes
    // Brazil.
    const QString country =
        countryOf(orElse(text(json, {"country_code"}), text(branch, {"country_code"})));
    const bool brazilian = country == brazil;
    // The presence of a CPF alone makes the issuer an individual, further down, and it takes
    // precedence over any CNPJ or tax id in the same answer.
    const std::optional<QString> cpf = text(individual, {"cpf"});
    const QString document =
        cpf ? *cpf
            : orElse(text(company, {"cnpj"}), text(json, {"cnpj", "tax_id"})).value_or(QString());

    const std::optional<QString> fancyName =
        orElse(text(company, {"fancy_name"}), text(json, {"fancy_name"}));
    QString name = orElse(text(json, {"name"}), text(company, {"name"})).value_or(QString());
    // An empty name falls back to the trade name, and to "Empresa" when that is blank too, so the
    // issuer always has something to show.
    if (name.isEmpty())
        name = isBlank(fancyName) ? QStringLiteral("Empresa") : *fancyName;

    std::optional<QString> mainCnae = text(company, {"main_cnae"});
    // Without the flat member, the code is taken from the id of a nested "cnae" object; a "cnae"
    // of any other kind is ignored.
    if (!mainCnae) {
        const Json *cnae = member(company, "cnae");
        if (cnae && cnae->is_object())
            mainCnae = text(*cnae, {"id"});
    }

    const Json *mainCompany = member(branch, "main_company");
    if (!mainCompany)
        mainCompany = member(json, "main_company");
    // Checked before the value is read as a bool below, where the JSON library would raise its own
    // error type. An absent member is accepted and means a main company.
    if (mainCompany && !mainCompany->is_boolean())
        throw FormatError(QStringLiteral("Filial do servidor com \"main_company\" inválido."));
    // The branch's own value is preferred to the top-level one, and 1 stands in when neither gives
    // an integer.
    const Json *crt = member(branch, "crt");
    // Only a numeric status of 2 or an explicit "is_active": false makes the branch inactive; with
    // both absent it is active.
    const Json *status = member(json, "status");
    const std::optional<QString> createdDate = text(json, {"created_date"});
    // One reading serves as update time, as sync time of the fiscal settings, and as creation time
    // when the backend's date is missing or unreadable.
    const TimePoint now = clock();
    // An absent or empty "fiscal_config" leaves all the nfce texts and the number unset. When the
    // object has content but says "has_fiscal_config": false, those values are still read and only
    // hasFiscalConfig becomes false.
    const bool withFiscalConfig = !fiscal.empty();

    return {
        .id = text(json, {"id"}).value_or(QString()),
        .name = name,
        .fancyName = fancyName,
        .document = documentOf(document, brazilian),
        .personType = cpf ? IssuerPersonType::pf : IssuerPersonType::pj,
        .stateRegistry = orElse(text(company, {"state_registry"}), text(json, {"state_registry"})),
        .municipalRegistry =
            orElse(text(company, {"municipal_registry"}), text(json, {"municipal_registry"})),
        .mainCnae = mainCnae,
        .crt = int(integer(crt ? crt : member(json, "crt")).value_or(1)),
        .aliquotaCredito = decimalOf(member(branch, "aliquota_credito"), 1.0),
        .phoneNumber = text(json, {"phone_number", "phone"}),
        .email = text(json, {"email"}),
        .address = addressFromJson(address),
        .isMainCompany = mainCompany ? mainCompany->get<bool>() : true,
        .isActive = !(status && status->is_number() && status->get<double>() == 2) &&
                    !isFalse(member(json, "is_active")),
        .syncStatus = IssuerSyncStatus::synced,
        .isFiscal = isTrue(member(json, "is_fiscal")) || isTrue(member(branch, "is_fiscal")),
        .hasCertificate = !certificate.empty(),
        .hasNfceCsc = withFiscalConfig && (isTrue(member(fiscal, "has_nfce_csc")) ||
                                           trimmedText(fiscal, {"nfce_csc_token"}).has_value()),
        .certificateExpiryDate =
            certificate.empty() ? std::nullopt : text(certificate, {"expiry_date"}),
        .countryCode = country,
        .currencyCode = currencyOf(
            orElse(text(json, {"currency_code"}), text(branch, {"currency_code"})), brazilian),
        .hasFiscalConfig = withFiscalConfig && !isFalse(member(fiscal, "has_fiscal_config")),
        .nfceIdCsc = withFiscalConfig ? trimmedText(fiscal, {"nfce_id_csc"}) : std::nullopt,
        .nfceSerie = withFiscalConfig ? trimmedText(fiscal, {"nfce_serie"}) : std::nullopt,
        .nfceNumber = withFiscalConfig ? integer(member(fiscal, "nfce_number")) : std::nullopt,
        .nfceDanfeOrientation =
            withFiscalConfig ? trimmedText(fiscal, {"nfce_danfe_orientation"}) : std::nullopt,
        .nfceEnvType = withFiscalConfig ? trimmedText(fiscal, {"env_type"}) : std::nullopt,
        .nfceConfigSyncedAt = now,
        .createdAt = createdDate ? parseIsoTimestamp(*createdDate).value_or(now) : now,
        .updatedAt = now,
    };
}

nlohmann::ordered_json Issuer::toApiJson() const
{
    const bool brazilian = isBrazil();
    const bool individual = personType == IssuerPersonType::pf;
    const QString normalized = BrazilianDocument::normalize(document);

    // The cuts are made on a copy, so sending never shortens the address held in memory.
    IssuerAddress sent = address;
    sent.street = truncate(address.street, 255);
    sent.streetNumber = truncate(address.streetNumber, 60);
    sent.complement = truncate(address.complement, 60);
    sent.district = truncate(address.district, 60);
    // The postal code is reduced to its digits before the cut: "12345-678" goes out as "12345678",
    // which fills the 8 places of a Brazilian code.
    sent.postalCode = digitsOf(address.postalCode).left(brazilian ? 8 : 16);

    // The JSON library reads a braced list as an object only if each element is a pair that starts
    // with a string, so the nesting of braces matters here. Several branch values are derived, not
    // copied: outside Brazil crt is sent as 1, "is_fiscal" follows the country and not isFiscal,
    // and a Brazilian individual is never sent as main company.
    Json json{
        {"name", cut(name, 300)},
        {"phone_number", digitsOf(phoneNumber.value_or(QString())).left(13).toStdString()},
        {"email", email.value_or(QString()).toStdString()},
        {"country_code", countryCode.toStdString()},
        {"currency_code", currencyCode.toStdString()},
        {"branch",
         {{"crt", brazilian ? crt : 1},
          {"main_company", isMainCompany && !(brazilian && individual)},
          {"aliquota_credito", aliquotaCredito},
          {"is_fiscal", brazilian},
          {"branch_type", individual ? 1 : 2}}},
        {"address", sent.toApiJson()},
    };
    const std::string tradeName = cut(isBlank(fancyName) ? name : *fancyName, 60);
    // A Brazilian individual gets no "company" object, so its trade name and registrations are not
    // sent.
    if (brazilian && individual) {
        // The double braces make an object with one member; single braces would make an array of
        // two strings.
        json["individual"] = {{"cpf", normalized.toStdString()}};
    } else if (brazilian) {
        Json company{{"fancy_name", tradeName}, {"cnpj", normalized.toStdString()}};
        // Blank registrations are left out entirely, not sent as empty text.
        if (!isBlank(stateRegistry))
            company["state_registry"] = cut(stateRegistry, 20);
        if (!isBlank(municipalRegistry))
            company["municipal_registry"] = cut(municipalRegistry, 15);
        if (!isBlank(mainCnae))
            company["main_cnae"] = mainCnae->toStdString();
        json["company"] = company;
    } else {
        // The foreign id goes out whole as "tax_id" and again, limited to 14 characters, as the
        // company's "cnpj"; a blank one is sent in neither place.
        const QString taxId = document.trimmed();
        if (!taxId.isEmpty())
            json["tax_id"] = taxId.toStdString();
        Json company{{"fancy_name", tradeName}};
        if (!taxId.isEmpty())
            company["cnpj"] = leftWithoutSplitting(taxId, 14).toStdString();
        json["company"] = company;
    }
    return json;
}

QString Issuer::displayName() const
{
    return isBlank(fancyName) ? name.trimmed() : fancyName->trimmed();
}

// A blank code does not count as Brazil here, unlike in countryOf. Issuers from fromMap and
// fromApiJson never hold a blank one, but an issuer built by hand can.
bool Issuer::isBrazil() const
{
    return countryCode.trimmed().toUpper() == brazil;
}

// Only the presence of a registration is tested, not its format; individuals need none.
bool Issuer::hasValidStateRegistry() const
{
    return personType == IssuerPersonType::pf || !isBlank(stateRegistry);
}

std::optional<TimePoint> Issuer::parsedCertificateExpiryDate() const
{
    const QString stored = certificateExpiryDate.value_or(QString()).trimmed();
    if (stored.isEmpty())
        return std::nullopt;
    // A full timestamp is tried first, since it keeps the exact moment; the patterns below yield
    // only a day.
    if (std::optional<TimePoint> time = parseIsoTimestamp(stored))
        return time;
    // A plain day, as ISO-8601 ("2026-12-31") or written the Brazilian way ("31/12/2026 ...").
    static const QRegularExpression isoDay(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    // Left open at the end, unlike isoDay, so a time after the date is dropped: "31/12/2026 23:59"
    // gives 31 December 2026.
    static const QRegularExpression brazilianDay(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})"));
    QDate day;
    if (const auto match = isoDay.match(stored); match.hasMatch())
        day =
            QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    else if (const auto match = brazilianDay.match(stored); match.hasMatch())
        day =
            QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    // Catches text that matched neither pattern, as a default QDate is invalid, and impossible
    // days such as "31/02/2026", which match by shape only.
    if (!day.isValid())
        return std::nullopt;
    // The day begins at local midnight, which suits isCertificateExpired, as that compares local
    // dates.
    return TimePoint(std::chrono::milliseconds(day.startOfDay().toMSecsSinceEpoch()));
}

// Whole local days are compared, so a certificate expiring on 31/12/2026 is good throughout that
// day and expired from 1 January 2027. DigitalCertificateInfo::isExpired compares exact moments
// instead. A missing or unreadable expiry counts as not expired.
bool Issuer::isCertificateExpired(const Clock &clock) const
{
    const std::optional<TimePoint> expiry = parsedCertificateExpiryDate();
    return expiry && toLocalDateTime(*expiry).date() < toLocalDateTime(clock()).date();
}

// An unknown expiry does not spoil the result: with hasCertificate set and no readable date, the
// answer is true.
bool Issuer::hasValidCertificate(const Clock &clock) const
{
    return hasCertificate && !isCertificateExpired(clock);
}

QString Issuer::nfceEnvironmentLabel() const
{
    // Compared as text after trimming: " 1 " is recognised, but "01" gets the label for unknown.
    const QString environment = nfceEnvType.value_or(QString()).trimmed();
    if (environment == QLatin1String("1"))
        return QStringLiteral("Produção");
    if (environment == QLatin1String("2"))
        return QStringLiteral("Homologação");
    return QStringLiteral("Não informado");
}

QString Issuer::regimeLabel() const
{
    switch (crt) {
    case 2:
        return QStringLiteral("Simples Nacional - excesso de sublimite");
    case 3:
        return QStringLiteral("Regime Normal");
    case 4:
        return QStringLiteral("MEI - Microempreendedor Individual");
    // Takes 1, the value both readers fall back to, and also any number without a case of its own,
    // such as 0 or 7.
    default:
        return QStringLiteral("Simples Nacional");
    }
}

// Surrounding spaces are removed before measuring, so they never use up the limit.
QString Issuer::truncate(const QString &text, qsizetype max)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= max)
        return trimmed;
    QString cut = leftWithoutSplitting(trimmed, max);
    // The cut can fall just after a word: "Casa do Pão" at 5 gives "Casa ", then "Casa". The
    // emptiness test comes first because back() must not be called on an empty string.
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut;
}

} // namespace pellacorda
