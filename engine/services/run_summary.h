// The JSON summary the program writes at exit ({"frames": N, "time": S, "scene": I, ...}).
// Modules and the game add their own fields by registering a provider under a name; a
// provider registered again under the same name replaces the old one.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace bz {

class RunSummary {
public:
    using Provider = std::function<void(nlohmann::json& summary)>;

    static void AddProvider(std::string_view name, Provider provider);
    static void RemoveProvider(std::string_view name);
    // Runs every provider, in the order of registration, on summary.
    static void Collect(nlohmann::json& summary);
};

}  // namespace bz
