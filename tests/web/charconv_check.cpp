// Prints to_chars and from_chars results for a table of numbers, one a line. The browser
// test builds it twice, with the desktop's C++ library and with the web build's stand-ins
// (cmake/web/compat/charconv), and the two outputs must be the same.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

template <class T>
void Print(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::printf("%s %s\n", sizeof(T) == sizeof(float) ? "float" : "double",
                ec == std::errc() ? std::string(buf, end).c_str() : "error");
}

template <class T>
void Parse(const char* text) {
    T v = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), v);
    char buf[64];
    auto [e2, ec2] = std::to_chars(buf, buf + sizeof buf, v);
    std::printf("parse %s '%s' -> %s used %d\n", sizeof(T) == sizeof(float) ? "float" : "double", text,
                ec == std::errc() ? std::string(buf, e2).c_str()
                                  : (ec == std::errc::result_out_of_range ? "out of range" : "invalid"),
                static_cast<int>(end - text));
    (void)ec2;
}

int main() {
    const double doubles[] = {10000.0, 0.001, 0.0,    -0.0,   1.0,     -1.5,       0.1,     1.0 / 3.0, 100000.0, 123456.0,
                              0.0001, 1e-7,   1e21,    1e15,       1e16,    2.5e-5,    123.456,  -98765.4321,
                              1e300,  5e-324, 1.7976931348623157e308, 0.30000000000000004, 9007199254740993.0,
                              std::numeric_limits<double>::infinity()};
    for (double d : doubles) Print(d);
    const float floats[] = {0.0f, 1.0f, 0.1f, 1.0f / 3.0f, 16777216.0f, 3.4028235e38f, 1e-45f, 0.5f, 1234.5f,
                            1e10f, 0.02f, 60.0f};
    for (float f : floats) Print(f);
    const char* texts[] = {"0", "1.5", "-2.25", "1e3", "0.02", "  1", "+1", "1.5x", "", "abc", "1e999", ".5", "3.", "0x10", "inf", "-nan", "infinity", "1e-400", "1e"};
    for (const char* t : texts) Parse<double>(t);
    for (const char* t : texts) Parse<float>(t);
    return 0;
}
