// Member filter for the JSON of server payloads: keeps exactly the listed members (retain true) or
// drops exactly them (retain false), in every object of a payload.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LimitPropsContractResolver {
public:
    LimitPropsContractResolver(std::vector<std::string> props, bool retain)
        : props_(std::move(props)), retain_(retain) {}

    // Whether a member of this name stays in the output.
    bool Keeps(std::string_view member) const {
        const bool listed = std::find(props_.begin(), props_.end(), member) != props_.end();
        return retain_ ? listed : !listed;
    }

    // The members of a type that are serialised, in their order.
    std::vector<std::string> CreateProperties(const std::vector<std::string>& members) const {
        std::vector<std::string> kept;
        for (const auto& m : members) {
            if (Keeps(m)) kept.push_back(m);
        }
        return kept;
    }

    // Applies the filter to a JSON document (for example nlohmann::json), to every object in it.
    template <class Json>
    void Apply(Json& json) const {
        if (json.is_object()) {
            for (auto it = json.begin(); it != json.end();) {
                if (!Keeps(it.key())) {
                    it = json.erase(it);
                } else {
                    Apply(it.value());
                    ++it;
                }
            }
        } else if (json.is_array()) {
            for (auto& element : json) Apply(element);
        }
    }

private:
    std::vector<std::string> props_;
    bool retain_;
};
