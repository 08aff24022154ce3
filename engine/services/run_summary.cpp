#include "engine/services/run_summary.h"

#include <utility>
#include <vector>

namespace bz {

namespace {

// Per thread, as the world whose components add them: runs on two threads fill their own.
std::vector<std::pair<std::string, RunSummary::Provider>>& providers() {
    static thread_local std::vector<std::pair<std::string, RunSummary::Provider>> list;
    return list;
}

}  // namespace

void RunSummary::AddProvider(std::string_view name, Provider provider) {
    for (auto& [n, p] : providers())
        if (n == name) {
            // Replaces in place, so the name keeps its old position in the run order.
            p = std::move(provider);
            return;
        }
    providers().emplace_back(std::string(name), std::move(provider));
}

void RunSummary::RemoveProvider(std::string_view name) {
    auto& list = providers();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == name) {
            list.erase(it);
            return;
        }
}

void RunSummary::Collect(nlohmann::json& summary) {
    for (auto& [name, provider] : providers())
        if (provider) provider(summary);
}

}  // namespace bz
