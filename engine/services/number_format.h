// Number texts in the style the HUD uses: "N0", "N1", "N2" (fixed point with group
// separators and 0, 1 or 2 decimals; "N" alone is "N2", "Nk" gives k decimals up to 15),
// "F0".."F15" (fixed point without groups), and composite formats such as "{0}/{1}" or
// "{0:N1} m". Rounding is decimal with halves going away from zero: doubles are first taken
// to 15 significant digits, floats (FormatSingle) to 7, the precision each type can show.
// The locale gives the decimal mark and the group separator (default en-US: "1,234.50").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace bz {

struct NumberLocale {
    std::string decimalMark = ".";
    std::string groupSeparator = ",";
    std::string negativeSign = "-";
    int groupSize = 3;  // digits per group; 0 turns grouping off

    static NumberLocale EnUs() { return {}; }
    static const NumberLocale& Current();
    static void SetCurrent(NumberLocale locale);
};

// v shown in format ("N0"...). An unknown format gives the shortest text that reads back as v.
std::string FormatNumber(double v, std::string_view format);
std::string FormatNumber(double v, std::string_view format, const NumberLocale& locale);
// A single-precision value: rounded to 7 significant digits before the format's rounding.
std::string FormatSingle(float v, std::string_view format);
std::string FormatSingle(float v, std::string_view format, const NumberLocale& locale);

// One argument of a composite format.
struct FormatArg {
    std::variant<int64_t, double, float, std::string, bool> value;

    template <class T>
    requires std::is_integral_v<T> FormatArg(T v) {
        if constexpr (std::is_same_v<T, bool>)
            value = v;
        else
            value = static_cast<int64_t>(v);
    }
    FormatArg(double v) : value(v) {}
    FormatArg(float v) : value(v) {}
    FormatArg(std::string v) : value(std::move(v)) {}
    FormatArg(std::string_view v) : value(std::string(v)) {}
    FormatArg(const char* v) : value(std::string(v ? v : "")) {}
};

// Fills "{0}", "{1:N0}"... with the arguments; "{{" and "}}" are literal braces. An item
// that names a missing argument or is not closed is copied as it stands.
std::string FormatCompositeList(std::string_view format, const std::vector<FormatArg>& args);
std::string FormatCompositeList(std::string_view format, const std::vector<FormatArg>& args,
                                const NumberLocale& locale);

template <class... Args>
std::string FormatComposite(std::string_view format, const Args&... args) {
    return FormatCompositeList(format, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace bz
