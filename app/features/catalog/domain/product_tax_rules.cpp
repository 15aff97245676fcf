/*
 * Keeps the fiscal option tables and judges a product's tax fields against them for the issuer's
 * regime number. The regime picks a table of ICMS codes, a code found in that table gives a field
 * policy, and validate uses the policy to decide which fields must be filled and which must stay
 * unused. Messages gather in a list that keeps the order in which their keys were first written,
 * so validateOrThrow can raise the one at its head. The tables are built on first use and do not
 * change afterwards.
 */
#include "features/catalog/domain/product_tax_rules.h"

#include "core/domain/errors.h"
#include "features/catalog/domain/product.h"
#include "features/catalog/domain/product_value_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellacorda {
namespace {

TaxCodeOption option(const char16_t *code, const char16_t *description, bool nfceHint = false)
{
    return {QString::fromUtf16(code), QString::fromUtf16(description), nfceHint};
}

// The match is exact: case, blanks and leading zeros count, so "0" is not found where the table
// holds "00".
bool hasCode(const QList<TaxCodeOption> &options, const QString &code)
{
    return std::any_of(options.begin(), options.end(),
                       [&](const TaxCodeOption &o) { return o.code == code; });
}

bool isOneOf(const QString &code, std::initializer_list<const char *> codes)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&](const char *c) { return code == QLatin1String(c); });
}

// Rates are held on a scale of 0 to 100, both ends included, so 18 stands for 18% and 0.18 for
// less than one percent.
bool isPercentage(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 100;
}

// A second message under a key replaces the first and keeps its place.
void put(TaxFieldMessages &messages, const QString &key, const QString &message)
{
    // A list searched by key, and not a map, because the order of the entries decides which
    // message validateOrThrow raises. With CST 40 and a rate of 150, the range message under
    // "icms_rate" is later overwritten by the one saying the code does not use the field, in the
    // same place.
    const auto existing = std::find_if(messages.begin(), messages.end(),
                                       [&](const auto &entry) { return entry.first == key; });
    if (existing != messages.end())
        existing->second = message;
    else
        messages.append({key, message});
}

} // namespace

// The code comes first, followed by " - ", which is the shape normalizeIcmsCode can take apart
// again for codes of two or three digits.
QString TaxCodeOption::displayText() const
{
    return code + QStringLiteral(" - ") + description +
           (nfceHint ? QStringLiteral(" • NFC-e") : QString());
}

const QList<TaxCodeOption> &ProductTaxRules::csosnOptions()
{
    // Built once, on the first call, so the reference handed out stays valid and the same for
    // later callers.
    static const QList<TaxCodeOption> options = {
        option(u"101", u"Tributada pelo Simples Nacional com permissão de crédito"),
        option(u"102", u"Tributada pelo Simples Nacional sem permissão de crédito", true),
        option(u"103", u"Isenção do ICMS no Simples Nacional por faixa de receita", true),
        option(u"201", u"Simples Nacional com crédito e cobrança de ICMS-ST"),
        option(u"202", u"Simples Nacional sem crédito e com cobrança de ICMS-ST"),
        option(u"203", u"Isenção por faixa de receita e com cobrança de ICMS-ST"),
        option(u"300", u"Imune", true),
        option(u"400", u"Não tributada pelo Simples Nacional", true),
        option(u"500", u"ICMS cobrado anteriormente por ST ou antecipação", true),
        option(u"900", u"Outros", true),
    };
    return options;
}

const QList<TaxCodeOption> &ProductTaxRules::cstOptions()
{
    static const QList<TaxCodeOption> options = {
        option(u"00", u"Tributada integralmente"),
        option(u"02", u"Tributação monofásica própria sobre combustíveis"),
        option(u"10", u"Tributada e com cobrança de ICMS-ST"),
        option(u"15", u"Tributação monofásica própria e retenção sobre combustíveis"),
        option(u"20", u"Com redução de base de cálculo"),
        option(u"30", u"Isenta ou não tributada e com cobrança de ICMS-ST"),
        option(u"40", u"Isenta"),
        option(u"41", u"Não tributada"),
        option(u"50", u"Suspensão"),
        option(u"51", u"Diferimento"),
        option(u"53", u"Tributação monofásica com recolhimento diferido"),
        option(u"60", u"ICMS cobrado anteriormente por substituição tributária"),
        option(u"61", u"Tributação monofásica cobrada anteriormente"),
        option(u"70", u"Redução de base e cobrança de ICMS-ST"),
        option(u"90", u"Outras"),
    };
    return options;
}

const QList<TaxCodeOption> &ProductTaxRules::originOptions()
{
    static const QList<TaxCodeOption> options = {
        option(u"0", u"Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8"),
        option(u"1", u"Estrangeira — importação direta, exceto código 6"),
        option(u"2", u"Estrangeira — adquirida no mercado interno, exceto código 7"),
        option(u"3", u"Nacional — conteúdo de importação superior a 40% e até 70%"),
        option(u"4", u"Nacional — produção conforme processos produtivos básicos"),
        option(u"5", u"Nacional — conteúdo de importação inferior ou igual a 40%"),
        option(u"6", u"Estrangeira — importação direta, sem similar nacional"),
        option(u"7", u"Estrangeira — mercado interno, sem similar nacional"),
        option(u"8", u"Nacional — conteúdo de importação superior a 70%"),
    };
    return options;
}

const QList<TaxCodeOption> &ProductTaxRules::baseModalityOptions()
{
    static const QList<TaxCodeOption> options = {
        option(u"0", u"Margem de Valor Agregado (%)"),
        option(u"1", u"Pauta (valor)"),
        option(u"2", u"Preço tabelado máximo (valor)"),
        option(u"3", u"Valor da operação"),
    };
    return options;
}

const QList<TaxCodeOption> &ProductTaxRules::ibscbsCstOptions()
{
    static const QList<TaxCodeOption> options = {
        option(u"000", u"Tributação integral"),
        option(u"010", u"Tributação com alíquotas uniformes"),
        option(u"011", u"Tributação com alíquotas uniformes reduzidas"),
        option(u"200", u"Alíquota reduzida"),
        option(u"220", u"Alíquota fixa"),
        option(u"221", u"Alíquota fixa proporcional"),
        option(u"222", u"Redução de Base de Cálculo"),
        option(u"400", u"Isenção"),
        option(u"410", u"Imunidade e não incidência"),
        option(u"510", u"Diferimento"),
        option(u"515", u"Diferimento com redução de alíquota"),
        option(u"550", u"Suspensão"),
        option(u"620", u"Tributação Monofásica"),
        option(u"800", u"Transferência de crédito"),
        option(u"810", u"Ajuste de IBS na ZFM"),
        option(u"811", u"Ajustes"),
        option(u"820", u"Tributação em documento específico"),
        option(u"830", u"Exclusão da Base de Cálculo"),
    };
    return options;
}

bool ProductTaxRules::isSupportedCrt(int crt)
{
    return crt >= 1 && crt <= 4;
}

const QList<TaxCodeOption> &ProductTaxRules::icmsCodes(int crt)
{
    // MEI is offered four CSOSN rows, with the NFC-e mark on 102 and 300 only.
    static const QList<TaxCodeOption> meiOptions = [] {
        // The rows are copied from the full CSOSN table so the descriptions are written in one
        // place. The four codes must stay in csosnOptions, as the row found is taken without a
        // test for a miss.
        QList<TaxCodeOption> rows;
        for (const char *code : {"102", "300", "400", "900"}) {
            const auto &all = csosnOptions();
            TaxCodeOption row = *std::find_if(all.begin(), all.end(), [&](const TaxCodeOption &o) {
                return o.code == QLatin1String(code);
            });
            // The copied mark is overwritten: 400 and 900 carry it in the full table but lose it
            // here.
            row.nfceHint = isOneOf(row.code, {"102", "300"});
            rows.append(row);
        }
        return rows;
    }();
    // Static because a reference to it is returned for an unknown regime; callers get an empty
    // table and find no code in it.
    static const QList<TaxCodeOption> none;
    switch (crt) {
    case 1:
        return csosnOptions();
    case 2:
    case 3:
        return cstOptions();
    case 4:
        return meiOptions;
    default:
        return none;
    }
}

QString ProductTaxRules::icmsCodeFamily(int crt)
{
    return crt == 1 || crt == 4 ? QStringLiteral("CSOSN") : QStringLiteral("CST");
}

// The code is first looked up in the table of its regime, so one that belongs to another regime
// uses no field at all: "20" under CRT 1 or "101" under CRT 4 gives a policy with all flags false.
IcmsFieldPolicy ProductTaxRules::fieldsFor(int crt, const QString &icmsCode)
{
    if (!hasCode(icmsCodes(crt), icmsCode))
        return {};
    if (crt == 1 || crt == 4) {
        // Code 900 uses both the own ICMS fields and the credit, while 101 and 201 use the credit
        // alone. No CSOSN code demands a reduction.
        return {.usesOwnIcms = icmsCode == QLatin1String("900"),
                .usesSimplesCredit = isOneOf(icmsCode, {"101", "201", "900"}),
                .usesReduction = false};
    }
    // Only 20 and 70 demand a reduction. The other codes with own ICMS may carry one, and validate
    // then checks just its range.
    return {.usesOwnIcms = isOneOf(icmsCode, {"00", "10", "20", "51", "70", "90"}),
            .usesSimplesCredit = false,
            .usesReduction = isOneOf(icmsCode, {"20", "70"})};
}

// Works in passes over the same message list: codes and formats, then ranges, then what the ICMS
// code demands or forbids, then IBS/CBS. A later pass may overwrite the message of an earlier one,
// so moving a pass can change both the text kept under a key and the first message raised.
TaxFieldMessages ProductTaxRules::validate(const Product &product, int crt)
{
    TaxFieldMessages messages;
    // Without a supported regime there is no code table to compare with, so this message stands
    // alone and the other checks are skipped.
    if (!isSupportedCrt(crt)) {
        put(messages, QStringLiteral("crt"),
            QStringLiteral(
                "Configure um emitente ativo com CRT válido antes de alterar a tributação."));
        return messages;
    }

    const QString &code = product.icmsCst();
    const bool codeOffered = hasCode(icmsCodes(crt), code);
    if (!codeOffered) {
        put(messages, QStringLiteral("icms_cst"),
            QStringLiteral("Selecione um código %1 válido para o CRT %2.")
                .arg(icmsCodeFamily(crt))
                .arg(crt));
    }
    // The origin is required: an unset one gets the same message as one outside the table.
    if (!product.icmsOrigin() || !hasCode(originOptions(), *product.icmsOrigin())) {
        put(messages, QStringLiteral("icms_origin"),
            QStringLiteral("Selecione a origem da mercadoria (0 a 8)."));
    }
    // An empty NCM or CFOP is accepted; only a filled one must have the right length and nothing
    // but digits.
    if (!product.ncm().isEmpty() && !isDigitCode(product.ncm(), 8, 8))
        put(messages, QStringLiteral("ncm"), QStringLiteral("NCM deve conter 8 dígitos."));
    if (!product.cfop().isEmpty() && !isDigitCode(product.cfop(), 4, 4))
        put(messages, QStringLiteral("cfop"), QStringLiteral("CFOP deve conter 4 dígitos."));

    // An unset value passes here. Whether it is required depends on the ICMS code and is settled
    // further down.
    const auto checkRange = [&](const char *key, std::optional<double> value, const QString &text) {
        if (value && !isPercentage(*value))
            put(messages, QString::fromLatin1(key), text);
    };
    checkRange("icms_rate", product.icmsAliq(),
               QStringLiteral("Alíquota ICMS deve ser um percentual entre 0 e 100."));
    checkRange("icms_reduction_bc", product.icmsReductionBc(),
               QStringLiteral("Redução de BC deve ser um percentual entre 0 e 100."));
    checkRange("icms_base_percentage", product.icmsBasePercentage(),
               QStringLiteral("Percentual de base deve ser um percentual entre 0 e 100."));
    checkRange("icms_credit_rate", product.icmsCreditRate(),
               QStringLiteral("Alíquota de crédito deve ser um percentual entre 0 e 100."));
    checkRange("cbs_rate", product.cbsAliq(),
               QStringLiteral("Alíquota CBS deve ser um percentual entre 0 e 100."));
    checkRange("ibs_rate", product.ibsAliq(),
               QStringLiteral("Alíquota IBS UF deve ser um percentual entre 0 e 100."));

    // A code that is not offered has an all-false policy, which would report each filled field as
    // unused. Its own message is enough, so the checks that depend on the policy are skipped.
    if (codeOffered) {
        const IcmsFieldPolicy policy = fieldsFor(crt, code);
        // Unset counts as zero from here on, so "missing" and "zero" share the same message where
        // a value is required, and neither is reported where the field is unused.
        const double base = product.icmsBasePercentage().value_or(0);
        const double reduction = product.icmsReductionBc().value_or(0);
        const double credit = product.icmsCreditRate().value_or(0);
        // "<= 0" rather than "not > 0": a value that is not a number was already refused by the
        // range checks and is not reported twice.
        if (policy.usesOwnIcms) {
            if (!product.icmsModBc() || !hasCode(baseModalityOptions(), *product.icmsModBc())) {
                put(messages, QStringLiteral("icms_mod_bc"),
                    QStringLiteral("Selecione a modalidade da base de cálculo."));
            }
            // A base of -5 was already refused by the range check; this more specific message
            // replaces that one under the same key.
            if (base <= 0) {
                put(messages, QStringLiteral("icms_base_percentage"),
                    QStringLiteral("Informe um percentual de base maior que zero."));
            }
            // Codes 51, 90 and 900 use the own ICMS fields too but may keep a rate of zero, so
            // they are left out of this list.
            if (isOneOf(code, {"00", "10", "20", "70"}) && product.icmsAliq() <= 0) {
                put(messages, QStringLiteral("icms_rate"),
                    QStringLiteral("Informe a alíquota de ICMS próprio maior que zero."));
            }
            if (policy.usesReduction && reduction <= 0) {
                put(messages, QStringLiteral("icms_reduction_bc"),
                    QStringLiteral("Informe redução de BC maior que zero para CST %1.").arg(code));
            }
        } else if (product.icmsAliq() != 0 || base != 0 || reduction != 0 || product.icmsModBc()) {
            // The rate, the base, the reduction and the modality share this one message under
            // "icms_rate", whichever of them is filled. CST 40 with only a base of 100 is
            // therefore reported on the rate field.
            put(messages, QStringLiteral("icms_rate"),
                QStringLiteral("Este código não utiliza os campos de ICMS próprio ad valorem deste "
                               "cadastro."));
        }
        // This covers all the CST codes as well as the CSOSN codes without credit, such as 102. A
        // credit of 150 there ends with this message in place of the range one.
        if (!policy.usesSimplesCredit && credit != 0) {
            put(messages, QStringLiteral("icms_credit_rate"),
                QStringLiteral("Este código não utiliza alíquota de crédito do Simples Nacional."));
        }
        // Code 900 is missing from this list because it may use the credit but does not have to.
        if (isOneOf(code, {"101", "201"}) && credit <= 0) {
            put(messages, QStringLiteral("icms_credit_rate"),
                QStringLiteral(
                    "Informe a alíquota de crédito do Simples Nacional maior que zero."));
        }
    }

    // Both fields are required: an unset one becomes an empty text, which is neither in the table
    // nor six digits long, so each gets its own message.
    const QString ibscbsCst = product.ibscbsCst().value_or(QString());
    const QString classification = product.ibscbsCclasstrib().value_or(QString());
    if (!hasCode(ibscbsCstOptions(), ibscbsCst)) {
        put(messages, QStringLiteral("ibscbs_cst"),
            QStringLiteral("Selecione um CST IBS/CBS válido de 3 dígitos."));
    }
    if (isDigitCode(classification, 6, 6)) {
        // Every text starts with the empty text, so without the isEmpty test a missing CST would
        // match any classification. With CST "200", "200001" passes and "410001" does not.
        if (ibscbsCst.isEmpty() || !classification.startsWith(ibscbsCst)) {
            put(messages, QStringLiteral("ibscbs_cclasstrib"),
                QStringLiteral("cClassTrib deve ser compatível com o CST IBS/CBS selecionado."));
        }
    } else {
        put(messages, QStringLiteral("ibscbs_cclasstrib"),
            QStringLiteral("cClassTrib deve conter 6 dígitos."));
    }
    return messages;
}

void ProductTaxRules::validateOrThrow(const Product &product, int crt)
{
    // All checks run even though one message is raised. It is the entry whose key was written
    // first, with the last text put under that key.
    const TaxFieldMessages messages = validate(product, crt);
    if (!messages.isEmpty())
        throw FormatError(messages.first().second);
}

QString ProductTaxRules::normalizeIcmsCode(const QString &text)
{
    // At least one non-blank character must follow the hyphen: "00-Outra" gives "00", while "102
    // -" and "1 - Outra" come back whole. The dot option lets a description with line breaks match
    // too.
    static const QRegularExpression codeWithDescription(
        QStringLiteral("^([0-9]{2,3})\\s*-\\s*\\S.*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = codeWithDescription.match(trimmed);
    return match.hasMatch() ? match.captured(1) : trimmed;
}

} // namespace pellacorda
