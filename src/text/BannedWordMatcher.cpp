/*
 * Matches words by their sets of characters: each word is reduced once when added, and each search
 * reduces the text the same way and takes the first word that fits.
 */
#include "text/BannedWordMatcher.h"

#include <algorithm>

#include "text/Utf8.h"

namespace text {

void BannedWordMatcher::AddWord(std::string word) {
    // An empty word needs no characters, so all_of would find it in every text.
    if (word.empty()) return;
    std::vector<char32_t> chars = Utf8Characters(word);
    std::sort(chars.begin(), chars.end());
    // Repeats are dropped, so "aab" is also found in "ab".
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    words_.push_back(std::move(word));
    characters_.push_back(std::move(chars));
}

std::string BannedWordMatcher::FindIn(std::string_view text) const {
    std::vector<char32_t> chars = Utf8Characters(text);
    std::sort(chars.begin(), chars.end());
    for (std::size_t i = 0; i < words_.size(); ++i) {
        const auto& need = characters_[i];
        const bool all = std::all_of(need.begin(), need.end(),
                                     [&](char32_t c) { return std::binary_search(chars.begin(), chars.end(), c); });
        if (all) return words_[i];
    }
    return {};
}

void BannedWordMatcher::Clear() {
    words_.clear();
    characters_.clear();
}

}  // namespace text
