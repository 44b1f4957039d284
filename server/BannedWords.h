// The banned words a nickname must not hold, from the game's banned-word table.
//
// The table is text with rows separated by "\r\n" and words by ","; every non-empty field is a word.
// After the table's words come ",", "\r\n" and " " (as in the game), and "&" and "=" whenever the table
// lacks them, since either would break the response envelope. A word is found in a text when every
// character of the word occurs somewhere in the text, in any order and position (text::BannedWordMatcher,
// the game's own rule).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/BannedWordMatcher.h"

class BannedWords {
public:
    // Only "&" and "=": the list used when the table cannot be read.
    BannedWords();

    static BannedWords FromTableText(std::string_view text);
    // Nothing when the file cannot be read.
    static std::optional<BannedWords> LoadFile(const std::filesystem::path& file);

    // The first word found in the text, or the empty text. The text must be UTF-8.
    std::string FindIn(std::string_view text) const;

    const std::vector<std::string>& Words() const { return matcher_.Words(); }

private:
    void AddWord(std::string word);

    text::BannedWordMatcher matcher_;  // the rule the game applies as well
};

// The characters (Unicode code points) of UTF-8 text, read as text/Utf8.h reads them.
std::vector<char32_t> Utf8Characters(std::string_view text);
