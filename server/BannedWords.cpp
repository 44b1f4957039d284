#include "server/BannedWords.h"

#include <algorithm>
#include <fstream>
#include <sstream>

std::vector<char32_t> Utf8Characters(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        if (extra > 0 && i + extra >= text.size()) {
            out.push_back(U'\uFFFD');
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

BannedWords::BannedWords() {
    AddWord("&");
    AddWord("=");
}

void BannedWords::AddWord(std::string word) {
    if (word.empty()) return;
    std::vector<char32_t> chars = Utf8Characters(word);
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    words_.push_back(std::move(word));
    characters_.push_back(std::move(chars));
}

BannedWords BannedWords::FromTableText(std::string_view text) {
    BannedWords list;
    list.words_.clear();
    list.characters_.clear();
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
            fieldStart = fieldEnd + 1;
        }
        rowStart = rowEnd + 2;
    }
    list.AddWord(",");
    list.AddWord("\r\n");
    list.AddWord(" ");
    for (const char* must : {"&", "="})
        if (std::find(list.words_.begin(), list.words_.end(), must) == list.words_.end()) list.AddWord(must);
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

std::string BannedWords::FindIn(std::string_view text) const {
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
