/*
 * Checks how a salesperson object from the backend is cleaned up into a SalespersonAccount,
 * including one with fields left out.
 */
#include "features/auth/domain/salesperson_account.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace pellacorda {
namespace {

TEST(SalespersonAccount, BackendObjectIsReadAsDigitsAndATrimmedLowerCaseEmail)
{
    // Punctuation and blanks inside the numbers go as well: (11) 98888 - 7777 becomes 11988887777.
    const SalespersonAccount read =
        SalespersonAccount::fromApiJson({{"name", "  Bia Souza "},
                                         {"cpf", "123.456.789-01"},
                                         {"phone_number", "(11) 98888 - 7777"},
                                         {"email", "  Bia.Souza@Loja.COM "}},
                                        QStringLiteral("branch-7"));
    EXPECT_EQ(read, (SalespersonAccount{.id = "",
                                        .name = "Bia Souza",
                                        .cpf = "12345678901",
                                        .phone = "11988887777",
                                        .email = "bia.souza@loja.com"}));
    // A numeric id is turned into text, and an empty object gives a default account instead of
    // failing.
    EXPECT_EQ(SalespersonAccount::fromApiJson({{"id", 42}}).id, QStringLiteral("42"));
    EXPECT_EQ(SalespersonAccount::fromApiJson(nlohmann::ordered_json::object()),
              SalespersonAccount{});
}

} // namespace
} // namespace pellacorda
