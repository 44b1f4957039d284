// The banned words a nickname must not hold, from the game's banned-word table.
//
// The table is text with rows separated by "\r\n" and words by ","; every non-empty field is a word.
// After the table's words come ",", "\r\n" and " " (as in the game), and "&" and "=" whenever the table
// lacks them, since either would break the response envelope. A word is found in a text when every
// character of the word occurs somewhere in the text, in any order and position (the game's rule).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BannedWords {
public:
    // Only "&" and "=": the list used when the table cannot be read.
    BannedWords();

    static BannedWords FromTableText(std::string_view text);
    // Nothing when the file cannot be read.
    static std::optional<BannedWords> LoadFile(const std::filesystem::path& file);

    // The first word found in the text, or the empty text. The text must be UTF-8.
    std::string FindIn(std::string_view text) const;

    const std::vector<std::string>& Words() const { return words_; }

private:
    void AddWord(std::string word);

    std::vector<std::string> words_;
    std::vector<std::vector<char32_t>> characters_;  // the distinct characters of each word
};

// The characters (Unicode code points) of UTF-8 text; an invalid byte counts as U+FFFD.
std::vector<char32_t> Utf8Characters(std::string_view text);
