// qelsim: command-line tool of the battle simulation. Encodes and decodes player input records,
// reads replay texts and plays headless matches, printing one line per fact so that scripts can
// compare runs. Watching a match through the scene layer is the program qelwatch.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FileRead.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelInputManager.h"
#include "simulation/state/QelInputReplayText.h"
#include "tools/qelsim/QelSimRun.h"

namespace {

// Turns command-line words into input records and printed facts, and printed bytes back into
// readable lines. main takes the verb off the argument list and hands the rest to one function per
// verb, whose return value becomes the exit status. Encoding goes from ParseType through NewInput
// to the setters listed by FieldsOf; decoding and replay texts end in Describe, which walks the
// same list with the getters, so both directions share one set of field names. Problems travel as
// BadInput or BadArguments up to main, or to QelSimBuildInput, which turns them into a null result
// with a reason.
const char* const kHelp = R"(qelsim: the battle simulation's command-line tool

Usage:
  qelsim encode TYPE [FIELD=VALUE ...]
      Builds one player input record and prints its bytes in the replay text's form
      (unsigned decimal bytes, each followed by a comma), e.g. 3,3,96,84,0,0,2,0,
      TYPE is a command name (PickUpCard or QelInput_PickUpCard) or its number 0..14.
      Fields: player=N (player brain id, 0..255), time_raw=R (the time's raw value,
      1 s = 10000), and the command's own fields by name. Fields left out keep the
      value of a new record (0, false, empty; homeIdx -1). Lists are comma-separated
      (itemIds=101,302). In texts a backslash, comma, space, '=' or control character
      is written \xHH. An empty player id becomes IsNullOrEmpty, as in the game.
      m_GameMode is Pvp, Pve, Gacha or 0..255.
  qelsim decode BYTES ...
      Decodes records back to back (while more than one byte is left) and prints one
      line per record: type, code, player, time_raw, key (the frame it is applied in),
      sort (its order within the frame) and the command's fields. Bytes are decimal,
      separated by commas or spaces, in one or several arguments. A stray last byte is
      reported as an error.
  qelsim replay-text FILE
      Reads a replay text strictly (schedule, three "====" lines, the received
      inputs, three "====" lines; CR LF accepted; at most 8 MiB) and prints each
      frame, each of its records and each received input decoded, then a summary line.
  qelsim --help
      This text.

Fields per command:
  StartGame            m_Uids (list of texts), m_GameMode
  MoveHero             m_newGridX m_newGridZ m_curGridX m_curGridZ m_benchIdx
  SpawnUnit            m_Idx m_StackSlotIdx m_GridX m_GridZ m_FromBench
  PickUpCard           m_CardIndex
  BuyExp, RefreshCards, Cheat, GachaStartBattle: none
  LockCards            mLockCards
  SellBenchCard        mIdx
  SellBoardCard        mUnitBrainId
  ChooseItem           itemIds (list)
  EquipUnitItem        homeIdx unitBrainId itemId
  SwitchBenchPosition  m_BenchIdx1 m_BenchIdx2
  GachaSpawnUnit       m_IdList (list) m_Winner

Exit status (every verb): 0 done; 1 problems in the input (a wrong value, record,
replay text, script line or recorded fact; the message names what and where);
2 bad arguments or unreadable input (unknown verb, command or field; a missing or
unreadable file, a folder given as a file, a file over its size cap).
Echoed input is cut after 40 characters.
)";

// The raw string opens with a line break, so the note starts on a fresh line after the run help
// that main prints before it.
const char* const kWatchNote = R"(
Watching a bot match through the scene layer, in a window or offscreen, is the program qelwatch
(qelwatch --help), built beside qelsim.
)";

// A wrong field value, record or text: exit status 1.
struct BadInput {
    // The bare reason; main puts the program name and the verb in front. The type does not derive
    // from std::exception, so a caller of these helpers needs a handler for it by name.
    std::string m_What;
};
// A malformed command line: exit status 2.
struct BadArguments {
    // Also outside the std::exception family. main prints it after the program name alone, without
    // the verb.
    std::string m_What;
};

// ---------------------------------------------------------------------------------------------
// Values

std::string Escape(std::string_view text) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        // char may be signed, so a byte such as 0xC3 would compare as below 0x20 and index kHex
        // with a negative number. As unsigned, bytes from 0x80 up pass through unchanged, which
        // leaves UTF-8 text readable.
        const auto c = static_cast<unsigned char>(ch);
        // These characters carry structure in the output: the comma parts list items, the space
        // parts fields, '=' parts name from value and the backslash opens an escape. Escaped, an
        // id keeps its line splittable, and Unescape restores it: "a,b" becomes a\x2cb.
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ',' || c == ' ' || c == '=') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

// Value of one hex digit in either case, or -1 for any other character, which Unescape takes as a
// broken escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses Escape. The one accepted escape is \x with exactly two hex digits; every other
// backslash throws, while characters that Escape would have escaped are also taken as they stand.
// The field name serves the error message.
std::string Unescape(std::string_view field, std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text before they are read: for \x2c at the start, i + 3
        // is 3 and the size is 4; for \x2 the size is 3 and the escape is refused.
        const bool complete = i + 3 < text.size() && text[i + 1] == 'x';
        const int hi = complete ? HexDigit(text[i + 2]) : -1;
        const int lo = complete ? HexDigit(text[i + 3]) : -1;
        if (hi < 0 || lo < 0)
            throw BadInput{std::string(field) + ": bad escape in " + QelSimShown(text) + " (use \\xHH)"};
        // For \x2c this is 2 * 16 + 12 = 44, the comma.
        out += static_cast<char>(hi * 16 + lo);
        // Skips three of the four characters of the escape; the loop's own increment takes the
        // fourth.
        i += 3;
    }
    return out;
}

// The pieces are views into the caller's text, which must outlive them. Empty pieces are kept, so
// "5," gives "5" and "", and each caller decides what an empty piece means.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> pieces;
    // Without this, an empty text would give one empty piece, and a list field written as itemIds=
    // would fail instead of becoming an empty list.
    if (text.empty()) return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // For the last piece the count is npos, which makes substr take the rest.
        pieces.push_back(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return pieces;
}

// Reads the whole text as a decimal integer with an optional sign, both bounds included. The
// digits are gathered unsigned and the sign is applied last, so that INT64_MIN can be read
// although its magnitude does not fit in int64_t.
int64_t ParseInteger(std::string_view field, std::string_view text, int64_t min, int64_t max) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Nineteen digits make at most 9999999999999999999, which fits in uint64_t, so the loop below
    // cannot wrap. Leading zeros count towards the limit.
    if (digits.empty() || digits.size() > 19)
        throw BadInput{std::string(field) + ": " + QelSimShown(text) + " is not an integer"};
    uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            throw BadInput{std::string(field) + ": " + QelSimShown(text) + " is not an integer"};
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    }
    // Adding 1 before negating avoids the overflow of -INT64_MIN. For min = -32768 the limit is
    // 32767 + 1 = 32768. For min = 0 the -1 wraps to the largest uint64_t and the + 1 brings it
    // back to 0, so "-0" passes and "-5" does not.
    const bool fits = negative ? magnitude <= static_cast<uint64_t>(-(min + 1)) + 1
                               : magnitude <= static_cast<uint64_t>(max);
    // The subtraction is unsigned and therefore well defined for every magnitude. A magnitude that
    // is too large gives a meaningless value here, which is why fits is worked out from the
    // magnitude and tested first.
    const int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    if (!fits || value < min || value > max)
        throw BadInput{std::string(field) + ": " + QelSimShown(text) + " is outside " +
                       std::to_string(min) + ".." + std::to_string(max)};
    return value;
}

// The match is exact: "True", "yes" or an empty text throws.
bool ParseBool(std::string_view field, std::string_view text) {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    throw BadInput{std::string(field) + ": " + QelSimShown(text) + " is not 0, 1, true or false"};
}

// ---------------------------------------------------------------------------------------------
// Fields of the commands

struct Field {
    // The word before '=' in an encode argument and in the lines of Describe.
    std::string m_Name;
    // Replaces the field's value from text and throws BadInput on a bad one. The record must be of
    // the command the field was listed for, because the setters downcast with an unchecked
    // static_cast.
    std::function<void(QelInput&, std::string_view)> m_Set;
    // Gives the value in a notation that m_Set reads; the same rule on the record's type holds.
    std::function<std::string(const QelInput&)> m_Get;
};

// T is deduced from the member pointer and is the type the lambdas cast to. They keep a copy of
// the name pointer, not of the text, so the name must live as long as the Field, as a string
// literal does.
template <typename T>
Field Short(const char* name, int16_t T::*member) {
    return {name,
            [=](QelInput& in, std::string_view v) {
                // The range check comes before the narrowing, so 40000 is refused rather than
                // stored as -25536.
                static_cast<T&>(in).*member = static_cast<int16_t>(ParseInteger(name, v, INT16_MIN, INT16_MAX));
            },
            [=](const QelInput& in) { return std::to_string(static_cast<const T&>(in).*member); }};
}

// The 64-bit counterpart of Short; ParseInteger already returns the member's type, so nothing is
// narrowed.
template <typename T>
Field Long(const char* name, int64_t T::*member) {
    return {name,
            [=](QelInput& in, std::string_view v) {
                static_cast<T&>(in).*member = ParseInteger(name, v, INT64_MIN, INT64_MAX);
            },
            [=](const QelInput& in) { return std::to_string(static_cast<const T&>(in).*member); }};
}

// Reads four spellings but writes 1 or 0, so output lines have one form for each value.
template <typename T>
Field Bool(const char* name, bool T::*member) {
    return {name, [=](QelInput& in, std::string_view v) { static_cast<T&>(in).*member = ParseBool(name, v); },
            [=](const QelInput& in) { return std::string(static_cast<const T&>(in).*member ? "1" : "0"); }};
}

template <typename T>
Field ShortList(const char* name, std::vector<int16_t> T::*member) {
    return {name,
            [=](QelInput& in, std::string_view v) {
                auto& list = static_cast<T&>(in).*member;
                // A setter replaces the list, so if the field is given twice the last one counts.
                // An empty piece, as in 101,,302, fails in ParseInteger.
                list.clear();
                for (std::string_view piece : SplitCommas(v))
                    list.push_back(static_cast<int16_t>(ParseInteger(name, piece, INT16_MIN, INT16_MAX)));
            },
            [=](const QelInput& in) {
                std::string out;
                for (int16_t id : static_cast<const T&>(in).*member) {
                    // The text so far can stand for "not the first item" because a printed number
                    // has at least one character.
                    if (!out.empty()) out += ',';
                    out += std::to_string(id);
                }
                return out;
            }};
}

Field Uids() {
    return {"m_Uids",
            [](QelInput& in, std::string_view v) {
                auto& uids = static_cast<QelInput_StartGame&>(in).m_Uids;
                uids.clear();
                for (std::string_view piece : SplitCommas(v)) {
                    // Splitting comes before unescaping, so an id may hold a comma written as \x2c
                    // without being cut in two.
                    std::string uid = Unescape("m_Uids", piece);
                    // The value a,,b gives three ids with IsNullOrEmpty in the middle, whereas an
                    // empty value gives no ids at all.
                    uids.push_back(uid.empty() ? "IsNullOrEmpty" : uid);
                }
            },
            [](const QelInput& in) {
                std::string out;
                // A flag is needed here, unlike in ShortList: an empty first id would leave the
                // text empty and the comma after it would be lost.
                bool first = true;
                for (const std::string& uid : static_cast<const QelInput_StartGame&>(in).m_Uids) {
                    if (!first) out += ',';
                    out += Escape(uid);
                    first = false;
                }
                return out;
            }};
}

Field GameMode() {
    return {"m_GameMode",
            [](QelInput& in, std::string_view v) {
                auto& mode = static_cast<QelInput_StartGame&>(in).m_GameMode;
                // Names are matched with their exact case; anything else must be a number, so
                // "pvp" is reported as not an integer.
                if (v == "Pvp") mode = eGameMode::Pvp;
                else if (v == "Pve") mode = eGameMode::Pve;
                else if (v == "Gacha") mode = eGameMode::Gacha;
                else mode = static_cast<eGameMode>(ParseInteger("m_GameMode", v, 0, 255));
            },
            [](const QelInput& in) {
                const auto mode = static_cast<const QelInput_StartGame&>(in).m_GameMode;
                switch (mode) {
                    case eGameMode::Pvp: return std::string("Pvp");
                    case eGameMode::Pve: return std::string("Pve");
                    case eGameMode::Gacha: return std::string("Gacha");
                }
                // Reached for a mode without a name above. The number it prints is accepted again
                // by the setter.
                return std::to_string(static_cast<unsigned>(mode));
            }};
}

// The list for one command, in the order Describe prints it. Each entry's class must be the one
// NewInput creates for the same type, since the setters and getters cast to it unchecked.
std::vector<Field> FieldsOf(eQelInput type) {
    using T = eQelInput;
    switch (type) {
        case T::QelInput_StartGame: return {Uids(), GameMode()};
        case T::QelInput_MoveHero:
            return {Short("m_newGridX", &QelInput_MoveHero::m_newGridX),
                    Short("m_newGridZ", &QelInput_MoveHero::m_newGridZ),
                    Short("m_curGridX", &QelInput_MoveHero::m_curGridX),
                    Short("m_curGridZ", &QelInput_MoveHero::m_curGridZ),
                    Short("m_benchIdx", &QelInput_MoveHero::m_benchIdx)};
        case T::QelInput_SpawnUnit:
            return {Short("m_Idx", &QelInput_SpawnUnit::m_Idx),
                    Short("m_StackSlotIdx", &QelInput_SpawnUnit::m_StackSlotIdx),
                    Short("m_GridX", &QelInput_SpawnUnit::m_GridX),
                    Short("m_GridZ", &QelInput_SpawnUnit::m_GridZ),
                    Bool("m_FromBench", &QelInput_SpawnUnit::m_FromBench)};
        case T::QelInput_PickUpCard: return {Short("m_CardIndex", &QelInput_PickUpCard::m_CardIndex)};
        case T::QelInput_LockCards: return {Bool("mLockCards", &QelInput_LockCards::mLockCards)};
        case T::QelInput_SellBenchCard: return {Short("mIdx", &QelInput_SellBenchCard::mIdx)};
        case T::QelInput_SellBoardCard: return {Long("mUnitBrainId", &QelInput_SellBoardCard::mUnitBrainId)};
        case T::QelInput_ChooseItem: return {ShortList("itemIds", &QelInput_ChooseItem::itemIds)};
        case T::QelInput_EquipUnitItem:
            return {Short("homeIdx", &QelInput_EquipUnitItem::homeIdx),
                    Long("unitBrainId", &QelInput_EquipUnitItem::unitBrainId),
                    Short("itemId", &QelInput_EquipUnitItem::itemId)};
        case T::QelInput_SwitchBenchPosition:
            return {Short("m_BenchIdx1", &QelInput_SwitchBenchPosition::m_BenchIdx1),
                    Short("m_BenchIdx2", &QelInput_SwitchBenchPosition::m_BenchIdx2)};
        case T::QelInput_GachaSpawnUnit:
            return {ShortList("m_IdList", &QelInput_GachaSpawnUnit::m_IdList),
                    Short("m_Winner", &QelInput_GachaSpawnUnit::m_Winner)};
        // Commands without fields of their own end here; for them BuildInput accepts just player
        // and time_raw.
        default: return {};
    }
}

// Creates the concrete class with its default values, which stay in place for every field the
// arguments leave out.
std::unique_ptr<QelInput> NewInput(eQelInput type) {
    using T = eQelInput;
    switch (type) {
        case T::QelInput_StartGame: return std::make_unique<QelInput_StartGame>();
        case T::QelInput_MoveHero: return std::make_unique<QelInput_MoveHero>();
        case T::QelInput_SpawnUnit: return std::make_unique<QelInput_SpawnUnit>();
        case T::QelInput_PickUpCard: return std::make_unique<QelInput_PickUpCard>();
        case T::QelInput_BuyExp: return std::make_unique<QelInput_BuyExp>();
        case T::QelInput_RefreshCards: return std::make_unique<QelInput_RefreshCards>();
        case T::QelInput_LockCards: return std::make_unique<QelInput_LockCards>();
        case T::QelInput_Cheat: return std::make_unique<QelInput_Cheat>();
        case T::QelInput_SellBenchCard: return std::make_unique<QelInput_SellBenchCard>();
        case T::QelInput_SellBoardCard: return std::make_unique<QelInput_SellBoardCard>();
        case T::QelInput_ChooseItem: return std::make_unique<QelInput_ChooseItem>();
        case T::QelInput_EquipUnitItem: return std::make_unique<QelInput_EquipUnitItem>();
        case T::QelInput_SwitchBenchPosition: return std::make_unique<QelInput_SwitchBenchPosition>();
        case T::QelInput_GachaSpawnUnit: return std::make_unique<QelInput_GachaSpawnUnit>();
        case T::QelInput_GachaStartBattle: return std::make_unique<QelInput_GachaStartBattle>();
    }
    // Reached for a value with no case above. BuildInput uses the result without a null test, so a
    // new command type needs a case here as well as its fields in FieldsOf.
    return nullptr;
}

// Compares the text with each known code in turn. A wrong name is a malformed command line, hence
// BadArguments and not BadInput.
eQelInput ParseType(std::string_view text) {
    for (int code = 0; code < kQelInputTypeCount; ++code) {
        const std::string name = QelInputTypeName(static_cast<eQelInput>(code));
        // Pickup by short name relies on every type name starting with the QelInput_ prefix, which
        // is cut off by length. Numbers are compared as text, so "3" matches and "03" does not.
        if (text == name || text == name.substr(std::string("QelInput_").size()) ||
            text == std::to_string(code))
            return static_cast<eQelInput>(code);
    }
    throw BadArguments{"unknown command " + QelSimShown(text) + " (see qelsim --help)"};
}

// One line without its line break, shared by decode and replay-text. The common facts come first,
// then the command's own fields, separated by single spaces.
std::string Describe(const QelInput& input) {
    const eQelInput type = input.GetQelInputType();
    std::ostringstream out;
    out << "type=" << QelInputTypeName(type) << " code=" << static_cast<int>(type)
        << " player=" << input.m_BrainId << " time_raw=" << input.m_Time.i()
        << " key=" << QelInputFrameKey(input.m_Time) << " sort=" << input.GetSortOrder();
    for (const Field& field : FieldsOf(type)) out << ' ' << field.m_Name << '=' << field.m_Get(input);
    return out.str();
}

// Uses the input manager's own conversion, so that the printed bytes follow the form of replay
// texts rather than a second copy of it.
std::string ReplayForm(const std::vector<uint8_t>& bytes) {
    std::string text;
    QelInputManager::ByteToStr(text, bytes);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Verbs

// A record from a command type and FIELD=VALUE arguments, checked to be encodable.
std::unique_ptr<QelInput> BuildInput(const std::vector<std::string>& args) {
    if (args.empty()) throw BadArguments{"encode needs a command type (see qelsim --help)"};
    // The type comes first because it decides which field names are valid.
    const eQelInput type = ParseType(args[0]);
    std::unique_ptr<QelInput> input = NewInput(type);
    const std::vector<Field> fields = FieldsOf(type);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The first '=' splits the argument, so a value may itself contain one.
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos)
            throw BadArguments{"argument " + QelSimShown(arg) + " is not FIELD=VALUE"};
        const std::string name = arg.substr(0, eq);
        const std::string_view value = std::string_view(arg).substr(eq + 1);
        // The player and the time belong to the base record and not to any FieldsOf list, so they
        // are handled before the lookup. Any 64-bit value is taken here; EncodingProblem judges
        // the finished record.
        if (name == "player") {
            input->m_BrainId = ParseInteger("player", value, INT64_MIN, INT64_MAX);
            continue;
        }
        if (name == "time_raw") {
            // The number is the scaled value itself: 15000 means 1.5 s and is not multiplied
            // again.
            input->m_Time = QelFloat::FromScaledValue(ParseInteger("time_raw", value, INT64_MIN, INT64_MAX));
            continue;
        }
        bool found = false;
        for (const Field& field : fields) {
            if (field.m_Name == name) {
                field.m_Set(*input, value);
                found = true;
            }
        }
        if (!found)
            throw BadArguments{std::string(QelInputTypeName(type)) + " has no field " + QelSimShown(name)};
    }
    // Asked after the last argument, so the verdict covers the complete record and not a
    // half-filled one.
    const std::string problem = input->EncodingProblem();
    if (!problem.empty())
        throw BadInput{std::string("cannot encode ") + QelInputTypeName(type) + ": " + problem};
    return input;
}

// BuildInput throws before anything is written, so a failed encode leaves standard output empty.
int Encode(const std::vector<std::string>& args) {
    std::unique_ptr<QelInput> input = BuildInput(args);
    QelByteWriteStream stream;
    input->WriteToStream(stream);
    std::cout << ReplayForm(stream.Result()) << '\n';
    return kOk;
}

// Works in two passes: all arguments are first joined into one run of bytes, then records are read
// from it. A record may therefore be spread over several arguments.
int Decode(const std::vector<std::string>& args) {
    std::vector<uint8_t> bytes;
    for (std::size_t a = 0; a < args.size(); ++a) {
        std::string text = args[a];
        // Turning blanks into commas leaves one separator to split on.
        for (char& c : text)
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = ',';
        for (std::string_view piece : SplitCommas(text)) {
            // Accepts the comma that ends encode's own output, as well as ", " between bytes,
            // which yields an empty piece.
            if (piece.empty()) continue;
            // Positions count from 1 and the byte number runs on across arguments, matching the
            // numbers in the record errors below.
            const std::string where = "argument " + std::to_string(a + 1) + ", byte " + std::to_string(bytes.size() + 1);
            // At most three digits keep std::stoi within range, and the digit test runs before it,
            // so it cannot throw. "007" is 7 and "256" is refused.
            bool digits = piece.size() <= 3;
            for (char c : piece) digits = digits && c >= '0' && c <= '9';
            if (!digits || std::stoi(std::string(piece)) > 255)
                throw BadInput{where + ": " + QelSimShown(piece) + " is not a decimal byte (0..255)"};
            bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(piece))));
        }
    }
    if (bytes.empty()) throw BadArguments{"decode needs the record bytes (see qelsim --help)"};

    QelByteReadStream stream(bytes);
    int record = 0;
    // The stream counts as ended with one byte still left, so that byte does not start a record
    // and is picked up after the loop.
    while (!stream.ReachedEnd()) {
        ++record;
        // Taken before decoding, which moves the position; the error then names where the record
        // starts.
        const std::size_t offset = stream.Position();
        try {
            const auto input = QelInputFactory::CreateInput(stream);
            // Printed at once, so the records before a broken one have already been shown when the
            // error follows.
            std::cout << Describe(*input) << '\n';
        } catch (const QelDecodeError& e) {
            throw BadInput{"record " + std::to_string(record) + " at byte " + std::to_string(offset + 1) +
                           ": " + e.what()};
        }
    }
    // With nine bytes and a first record of eight, the position is 8 and byte 9 is reported.
    if (stream.Position() < bytes.size())
        throw BadInput{"stray byte " + std::to_string(stream.Position() + 1) + " after the last record"};
    return kOk;
}

// The text is parsed completely before the first line is printed, so a malformed file gives an
// error and no partial listing.
int ReplayText(const std::vector<std::string>& args) {
    if (args.size() != 1) throw BadArguments{"replay-text needs exactly one FILE"};
    std::string content;
    // An unreadable or oversized file counts as bad arguments, status 2, while text that was read
    // but does not parse is bad input, status 1.
    if (const plat::FileReadResult read = plat::ReadWholeFile(args[0], kQelReplayTextMaxBytes, content); !read)
        throw BadArguments{read.m_Message};

    QelReplayText replay;
    try {
        replay = QelParseReplayText(content);
    } catch (const QelReplayTextError& e) {
        throw BadInput{args[0] + ": " + e.what()};
    }
    // Counts records, not frames: two frames holding three records and one give frames=2
    // scheduled=4.
    std::size_t scheduled = 0;
    for (const QelReplayText::Frame& frame : replay.m_Frames) {
        std::cout << "frame key=" << frame.m_Key << " line=" << frame.m_Line << '\n';
        for (const QelReplayRecord& record : frame.m_Inputs) {
            std::cout << "  input line=" << record.m_Line << ' ' << Describe(*record.m_Input) << '\n';
            ++scheduled;
        }
    }
    for (const QelReplayText::Received& received : replay.m_Received)
        std::cout << "received frame=" << received.m_FrameWhenAdd << " line=" << received.m_Record.m_Line << ' '
                  << Describe(*received.m_Record.m_Input) << '\n';
    std::cout << "summary frames=" << replay.m_Frames.size() << " scheduled=" << scheduled
              << " received=" << replay.m_Received.size() << '\n';
    return kOk;
}

}  // namespace

// Lets code outside this file use BuildInput, whose exception types are local to it. Both kinds
// become plain text, so the caller chooses the exit status itself. On success error is left
// untouched, and exceptions of other types pass through.
std::unique_ptr<QelInput> QelSimBuildInput(const std::vector<std::string>& args, std::string& error) {
    try {
        return BuildInput(args);
    } catch (const BadArguments& e) {
        error = e.m_What;
    } catch (const BadInput& e) {
        error = e.m_What;
    }
    return nullptr;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::cerr << "qelsim: no verb given (see qelsim --help)\n";
        return kBadArguments;
    }
    const std::string verb = args[0];
    // From here the list holds just the verb's own arguments, so "argument 1" in a message is the
    // first word after the verb.
    args.erase(args.begin());
    // One block around every verb maps failures to the exit status; the verbs themselves return a
    // status or throw.
    try {
        if (verb == "--help" || verb == "-h" || verb == "help") {
            std::cout << kHelp << kRunHelp << kWatchNote;
            return kOk;
        }
        if (verb == "encode") return Encode(args);
        if (verb == "decode") return Decode(args);
        if (verb == "replay-text") return ReplayText(args);
        if (verb == "run") return QelSimRun(args);
        if (verb == "replay") return QelSimReplay(args);
        // Names the other program instead of falling through to the unknown-verb message.
        if (verb == "watch") throw BadArguments{"watch: watching a match is the program qelwatch (see qelwatch --help)"};
        throw BadArguments{"unknown verb " + QelSimShown(verb) + " (see qelsim --help)"};
    } catch (const BadArguments& e) {
        std::cerr << "qelsim: " << e.m_What << '\n';
        return kBadArguments;
    } catch (const BadInput& e) {
        std::cerr << "qelsim: " << verb << ": " << e.m_What << '\n';
        return kFailed;
    } catch (const std::exception& e) {
        // Exceptions from the libraries and the simulation end up here and count as a failure,
        // status 1, instead of terminating the process.
        std::cerr << "qelsim: " << verb << ": " << e.what() << '\n';
        return kFailed;
    }
}
