// Comparison of player-record JSON by value, shared by the player targets.
#pragma once

#include <string>
#include <vector>

#include "player/JsonLite.h"

namespace fkfuzz {

// Equal JSON values, leaving out the scrambled fields' texts (members whose name ends in "_").
inline bool SameValues(const jsonlite::Value& a, const jsonlite::Value& b) {
    if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text || a.items.size() != b.items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!SameValues(a.items[i], b.items[i])) return false;
    }
    std::vector<const jsonlite::Member*> left;
    std::vector<const jsonlite::Member*> right;
    for (const auto& m : a.members) {
        if (m.first.empty() || m.first.back() != '_') left.push_back(&m);
    }
    for (const auto& m : b.members) {
        if (m.first.empty() || m.first.back() != '_') right.push_back(&m);
    }
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i]->first != right[i]->first || !SameValues(left[i]->second, right[i]->second)) return false;
    }
    return true;
}

// Equal saved values: the same text, or JSON texts (one record per "\r\n" line) of the same values.
inline bool SameSavedValue(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find("\r\n", start);
            out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) return out;
            start = end + 2;
        }
    };
    const auto left = lines(a);
    const auto right = lines(b);
    if (left.size() != right.size()) return false;
    try {
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (!SameValues(jsonlite::Parse(left[i]), jsonlite::Parse(right[i]))) return false;
        }
    } catch (const jsonlite::JsonFormatError&) {
        return false;
    }
    return true;
}

}  // namespace fkfuzz
