/*
 * Decides from the values passed in alone whether an NFC-e may be issued; nothing is sent or
 * stored. The rules run as a chain of early returns, so the user is told one missing step at a
 * time, and only the last test can say yes.
 */
#include "features/pdv/domain/sale_invoicing.h"

namespace pellacorda {
namespace {

// The texts carry accents, so they are decoded as UTF-8.
NfceEligibility refused(const char *reason)
{
    return {false, QString::fromUtf8(reason)};
}

} // namespace

NfceEligibility SaleInvoicing::evaluateEligibility(bool connected,
                                                   const std::optional<Issuer> &issuer,
                                                   double surchargeValue,
                                                   const Clock &clock)
{
    if (!connected)
        return refused("Conecte a conta ao Pellacorda na nuvem para emitir NFC-e pela API.");
    // Written so that a surcharge that is not a number does not refuse.
    if (surchargeValue > 0)
        return refused("Vendas com acréscimo ainda não emitem NFC-e via API.");
    // Every rule below dereferences the issuer, so this one must stay ahead of them. A connected
    // sale with a surcharge of 5.0 and no issuer is still refused for the surcharge.
    if (!issuer)
        return refused(
            "Filial não sincronizada. Sincronize os dados da empresa para emitir NFC-e.");
    if (!issuer->isBrazil())
        return refused("NFC-e disponível apenas para empresas registradas no Brasil.");
    if (issuer->syncStatus != IssuerSyncStatus::synced)
        return refused("Sincronize os dados da filial com a nuvem antes de emitir NFC-e.");
    if (issuer->crt == 4)
        return refused("Empresas enquadradas como MEI não emitem NFC-e no Pellacorda.");
    if (!issuer->isFiscal)
        return refused(
            "Habilite o perfil fiscal da filial no Pellacorda Web e sincronize o Desktop.");
    if (!issuer->hasValidStateRegistry())
        return refused("Cadastre a Inscrição Estadual da empresa na nuvem e sincronize o Desktop.");
    // Tested before the expiry, so a branch without a certificate is told to configure one and not
    // to renew it.
    if (!issuer->hasCertificate)
        return refused(
            "Configure o Certificado Digital A1 no Pellacorda Web e sincronize o Desktop.");
    if (issuer->isCertificateExpired(clock))
        return refused("O Certificado Digital A1 está vencido. Atualize-o no Pellacorda Web e "
                       "sincronize o Desktop.");
    // Both are needed: a fiscal configuration without the CSC falls through to the refusal.
    if (issuer->hasFiscalConfig && issuer->hasNfceCsc)
        return {true, std::nullopt};
    return refused("Configure a NFC-e (CSC, série e número) na nuvem pelo Pellacorda Web e "
                   "sincronize o Desktop.");
}

} // namespace pellacorda
