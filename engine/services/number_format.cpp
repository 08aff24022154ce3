/*
 * Turns numbers into text with grouping, a fixed count of decimals and locale marks, and fills
 * numbered placeholders in a format string. A floating value is expanded to decimal digits,
 * rounded to the precision of its type, rounded again to the requested decimals and then laid out;
 * integers skip the rounding and share the layout. A number format that is not understood falls
 * back to plain text. Overloads without a locale use one held per thread, so setting it on one
 * thread leaves the others alone.
 */
#include "engine/services/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bz {

namespace {

NumberLocale& CurrentLocale() {
    static thread_local NumberLocale locale;
    return locale;
}

// A finite decimal number: digits d0 d1 d2 ... meaning d0.d1d2... x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // empty means zero
    int exponent = 0;
};

// The decimal expansion of v, exact to far more digits than any rounding here looks at.
Decimal ToDecimal(double v) {
    Decimal d;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.60e", v);
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    if (*p == 'e') d.exponent = std::atoi(p + 1);
    size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) d.digits.clear();
    return d;
}

// Keeps the first keep digits, rounding half away from zero.
void KeepDigits(Decimal& d, int keep) {
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size())) return;
    // The value is below a tenth of the last kept place and cannot round up: 0.0006 at two
    // decimals gives keep = -4 + 1 + 2 = -1 and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (!up) return;
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
        ++d.digits[static_cast<size_t>(i)];
    } else {
        // The carry ran off the front. 9.996 at two decimals goes from 999 to 1000 with exponent
        // 1, giving 10.00; 0.006 keeps no digits, yet rounds up to 1 with exponent -2, giving
        // 0.01.
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
    }
}

void RoundSignificant(Decimal& d, int significant) {
    KeepDigits(d, significant);
}

void RoundDecimals(Decimal& d, int decimals) {
    // A number has exponent + 1 digits before the decimal mark, so 1234.567 at two decimals keeps
    // 3 + 1 + 2 = 6 digits, 123457.
    KeepDigits(d, d.exponent + 1 + decimals);
}

bool IsZero(const Decimal& d) {
    return d.digits.find_first_not_of('0') == std::string::npos;
}

std::string Render(const Decimal& d, int decimals, bool grouped, const NumberLocale& locale) {
    std::string intPart;
    std::string fracPart;
    const int n = static_cast<int>(d.digits.size());
    // Positions outside the stored digits read as 0, which supplies the zero after the mark in
    // 0.01 (digit 1, exponent -2) as well as trailing zeros.
    auto digitAt = [&](int i) { return i >= 0 && i < n ? d.digits[static_cast<size_t>(i)] : '0'; };
    if (IsZero(d) || d.exponent < 0) {
        intPart = "0";
    } else {
        for (int i = 0; i <= d.exponent; ++i) intPart.push_back(digitAt(i));
    }
    for (int k = 1; k <= decimals; ++k) fracPart.push_back(IsZero(d) ? '0' : digitAt(d.exponent + k));

    std::string out;
    // The sign is dropped when rounding left nothing, so -0.001 at two decimals prints as a plain
    // zero.
    if (d.negative && !IsZero(d)) out += locale.negativeSign;
    // A group size of zero must not reach the remainder below. Groups count from the right: with
    // size 3, 1234567 gets separators before indexes 1 and 4.
    if (grouped && locale.groupSize > 0) {
        const int len = static_cast<int>(intPart.size());
        for (int i = 0; i < len; ++i) {
            if (i > 0 && (len - i) % locale.groupSize == 0) out += locale.groupSeparator;
            out.push_back(intPart[static_cast<size_t>(i)]);
        }
    } else {
        out += intPart;
    }
    if (decimals > 0) out += locale.decimalMark + fracPart;
    return out;
}

struct ParsedFormat {
    bool valid = false;
    bool grouped = true;
    int decimals = 2;
};

ParsedFormat ParseFormat(std::string_view format) {
    ParsedFormat f;
    if (format.empty()) return f;
    char kind = format[0];
    if (kind == 'N' || kind == 'n')
        f.grouped = true;
    else if (kind == 'F' || kind == 'f')
        f.grouped = false;
    else
        return f;
    std::string_view rest = format.substr(1);
    if (!rest.empty()) {
        int value = 0;
        auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        // The whole rest must be a number from 0 to 15, so N and N0 are accepted, while N2x or F16
        // returns with valid still false.
        if (ec != std::errc() || ptr != rest.data() + rest.size() || value < 0 || value > 15) return f;
        f.decimals = value;
    }
    f.valid = true;
    return f;
}

template <class T>
std::string Shortest(T v) {
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

std::string NonFinite(double v, const NumberLocale& locale) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? locale.negativeSign + "Infinity" : "Infinity";
}

std::string FormatDecimal(double v, int significant, std::string_view format, const NumberLocale& locale) {
    if (!std::isfinite(v)) return NonFinite(v, locale);
    ParsedFormat f = ParseFormat(format);
    // Here significant also tells the source type: 7 means the value came from a float, so
    // narrowing loses nothing and 0.1f prints as 0.1, not 0.10000000149011612. The locale is not
    // applied.
    if (!f.valid) return significant == 7 ? Shortest(static_cast<float>(v)) : Shortest(v);
    Decimal d = ToDecimal(v);
    // The order matters. The double nearest 1.005 lies slightly below it; rounding to 15 digits
    // first restores 1.00500000000000, which then gives 1.01 at two decimals. Rounding straight to
    // decimals would give 1.00.
    RoundSignificant(d, significant);
    RoundDecimals(d, f.decimals);
    return Render(d, f.decimals, f.grouped, locale);
}

std::string FormatInteger(int64_t v, std::string_view format, const NumberLocale& locale) {
    ParsedFormat f = ParseFormat(format);
    if (format.empty() || !f.valid) return std::to_string(v);
    // Every 64-bit integer is exact at 19 significant digits.
    Decimal d;
    d.negative = v < 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t well defined, since its magnitude,
    // 2^63, does not fit the signed type.
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    d.digits = magnitude == 0 ? std::string() : std::to_string(magnitude);
    d.exponent = static_cast<int>(d.digits.size()) - 1;
    return Render(d, f.decimals, f.grouped, locale);
}

// Only numeric arguments look at the format; a bool or text comes out the same whatever follows
// the colon.
std::string FormatArgText(const FormatArg& arg, std::string_view format, const NumberLocale& locale) {
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int64_t>)
                return FormatInteger(v, format, locale);
            else if constexpr (std::is_same_v<T, double>)
                return format.empty() ? Shortest(v) : FormatNumber(v, format, locale);
            else if constexpr (std::is_same_v<T, float>)
                return format.empty() ? Shortest(v) : FormatSingle(v, format, locale);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "True" : "False";
            else
                return v;
        },
        arg.value);
}

}  // namespace

const NumberLocale& NumberLocale::Current() {
    return CurrentLocale();
}
void NumberLocale::SetCurrent(NumberLocale locale) {
    CurrentLocale() = std::move(locale);
}

std::string FormatNumber(double v, std::string_view format) {
    return FormatNumber(v, format, CurrentLocale());
}
std::string FormatNumber(double v, std::string_view format, const NumberLocale& locale) {
    return FormatDecimal(v, 15, format, locale);
}

std::string FormatSingle(float v, std::string_view format) {
    return FormatSingle(v, format, CurrentLocale());
}
std::string FormatSingle(float v, std::string_view format, const NumberLocale& locale) {
    return FormatDecimal(static_cast<double>(v), 7, format, locale);
}

std::string FormatCompositeList(std::string_view format, const std::vector<FormatArg>& args) {
    return FormatCompositeList(format, args, CurrentLocale());
}

std::string FormatCompositeList(std::string_view format, const std::vector<FormatArg>& args,
                                const NumberLocale& locale) {
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        // Doubled braces are tested before placeholders, so {{{0}}} yields the argument inside one
        // pair of braces.
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out.push_back('}');
            i += 2;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t close = format.find('}', i + 1);
        if (close == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        std::string_view item = format.substr(i + 1, close - i - 1);
        std::string_view indexText = item;
        std::string_view itemFormat;
        if (size_t colon = item.find(':'); colon != std::string_view::npos) {
            indexText = item.substr(0, colon);
            itemFormat = item.substr(colon + 1);
        }
        size_t index = 0;
        auto [ptr, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The index must be all digits and in range; {0 }, {-1} or an index past the arguments is
        // copied to the output unchanged.
        bool ok = !indexText.empty() && ec == std::errc() && ptr == indexText.data() + indexText.size() &&
                  index < args.size();
        if (ok)
            out += FormatArgText(args[index], itemFormat, locale);
        else
            out.append(format.substr(i, close - i + 1));
        // Scanning resumes after the placeholder, so braces inside an inserted argument are not
        // expanded.
        i = close + 1;
    }
    return out;
}

}  // namespace bz
