// What players may type that other players see: names and chat lines. Both are Unicode texts
// brought to their composed form (NFC) before they are checked, stored or compared, so that a
// name and its decomposed twin are one name. Refused: controls, the characters that only steer
// the layout or are invisible (zero-width spaces and joiners in names, direction overrides
// anywhere), unassigned and private code points, line breaks, rich-text tags ("<b>", "<color=..>")
// and the "|" that separates the fields of seat and chat lines; a text must show at least one
// letter, digit, mark of punctuation or symbol.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kNameBytes = 36;
inline constexpr std::size_t kChatBytes = 200;

// A player's name as stored: every kind of blank becomes one plain space, runs of them one space;
// none when it is empty, longer than kNameBytes, starts or ends with a blank or a combining mark,
// or holds anything refused above (joiners and variation selectors included).
std::optional<std::string> NormalName(std::string_view text);
// A chat line as stored: none when it is longer than maxBytes or holds anything refused above.
// Emoji sequences (joiners, variation selectors) are kept.
std::optional<std::string> NormalChat(std::string_view text, std::size_t maxBytes = kChatBytes);
