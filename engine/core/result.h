// What an operation that can fail gives back: its value, or an Error that says what went wrong
// and where: the file, the object in it and the field (each empty when it does not apply).
//   Result<std::shared_ptr<Font>> font = Font::Load(path);
//   if (!font) return Fail(font.error().message());   // "fonts/x.ttf: not a TrueType font"
//   use(*font);
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace bz {

struct Error {
    std::string file;     // the file the problem is in, as the user named it
    std::string object;   // the object path in that file ("Canvas/PlayButton")
    std::string field;    // the field of that object ("fontSize")
    std::string problem;  // what is wrong, in words a designer reads

    // "file: object: field: problem", leaving out the parts that are empty.
    std::string message() const {
        std::string m;
        for (const std::string* part : {&file, &object, &field})
            if (!part->empty()) m += *part + ": ";
        return m + problem;
    }
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // The value, or `fallback` when it failed.
    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

    // The error; only when !ok().
    const Error& error() const { return std::get<1>(state_); }
    // The error's message; empty when ok().
    std::string message() const { return ok() ? std::string() : error().message(); }

private:
    std::variant<T, Error> state_;
};

// An operation that gives back nothing but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { return error_; }
    std::string message() const { return ok_ ? std::string() : error_.message(); }

private:
    Error error_;
    bool ok_ = true;
};

}  // namespace bz
