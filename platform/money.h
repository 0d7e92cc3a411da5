#pragma once

#include <QString>
#include <optional>

// Amounts of money are doubles rounded to the cent. Every amount a clerk types goes
// through parse(), every amount that is computed through round(), every amount shown
// through format().
namespace Money {

// The largest amount taken: cents stay exact in a double far beyond it.
inline constexpr double Limit = 999999999999.99;

// An amount as a clerk types it: an optional sign, digits, at most two decimals that
// are not zero, "," only between groups of three digits ("12,345.60"). Full-width digits
// and signs of a Chinese input method count as their plain forms. Anything else (empty,
// letters, "1e3", "NaN", misplaced commas, more than Limit) gives no value and the reason
// in Chinese in *error.
std::optional<double> parse(const QString &text, QString *error = nullptr);

// Rounded to the cent, halves to even, on the decimal value as it is shown: 2.675 gives
// 2.68 and 0.125 gives 0.12, although neither is stored exactly in binary, and 1.005 * 3
// rounds as 3.015 does. Amounts beyond Limit are returned as they are.
double round(double amount);

// "0.00": two decimals, no grouping, "-" for negative amounts; never "-0.00".
QString format(double amount);

} // namespace Money
