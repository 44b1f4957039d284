/*
 * Builds a word list from table text and looks texts up in it. LoadFile reads the file whole and
 * passes it to FromTableText, which cuts it into rows and fields; the words end up in the one
 * matcher that FindIn asks.
 */
#include "server/BannedWords.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "text/Utf8.h"

std::vector<char32_t> Utf8Characters(std::string_view text) { return text::Utf8Characters(text); }

BannedWords::BannedWords() {
    AddWord("&");
    AddWord("=");
}

void BannedWords::AddWord(std::string word) { matcher_.AddWord(std::move(word)); }

BannedWords BannedWords::FromTableText(std::string_view text) {
    BannedWords list;
    // Drops the "&" and "=" the constructor added, so the table's words come first; the loop at
    // the end adds back whichever is lacking.
    list.matcher_.Clear();
    std::size_t rowStart = 0;
    while (rowStart <= text.size()) {
        std::size_t rowEnd = text.find("\r\n", rowStart);
        if (rowEnd == std::string_view::npos) rowEnd = text.size();
        const std::string_view row = text.substr(rowStart, rowEnd - rowStart);
        std::size_t fieldStart = 0;
        while (fieldStart <= row.size()) {
            std::size_t fieldEnd = row.find(',', fieldStart);
            if (fieldEnd == std::string_view::npos) fieldEnd = row.size();
            list.AddWord(std::string(row.substr(fieldStart, fieldEnd - fieldStart)));
            // For the row "a,b" fieldStart goes 0, 2, 4, and 4 > 3 ends the loop.
            fieldStart = fieldEnd + 1;
        }
        // The last row has rowEnd at text.size(), so this step passes the end and stops the loop.
        rowStart = rowEnd + 2;
    }
    list.AddWord(",");
    list.AddWord("\r\n");
    list.AddWord(" ");
    for (const char* must : {"&", "="})
        if (std::find(list.Words().begin(), list.Words().end(), must) == list.Words().end()) list.AddWord(must);
    return list;
}

std::optional<BannedWords> BannedWords::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return FromTableText(text.str());
}

std::string BannedWords::FindIn(std::string_view text) const { return matcher_.FindIn(text); }
