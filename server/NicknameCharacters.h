// The characters a nickname may not hold, whatever the banned-word table says: the C0 and C1
// control characters, DEL, and the Unicode line and paragraph separators (U+2028, U+2029), which
// break lines in texts that show the name and in the leaderboard lists.
#pragma once

constexpr bool IsRefusedNicknameCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
