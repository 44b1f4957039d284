// The banned-word rule, shared by the game (nicknames on the client) and the server: a word is found in
// a text when every character of the word occurs somewhere in the text, in any order and position.
// Characters are read as text/Utf8.h reads them (malformed ones as U+FFFD).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

class BannedWordMatcher {
public:
    // Adds a word (an empty one is ignored); words are tried in the order they were added.
    void AddWord(std::string word);
    // The first word found in the text, or the empty text.
    std::string FindIn(std::string_view text) const;
    const std::vector<std::string>& Words() const { return words_; }
    void Clear();

private:
    std::vector<std::string> words_;
    std::vector<std::vector<char32_t>> characters_;  // the distinct characters of each word, sorted
};

}  // namespace text
