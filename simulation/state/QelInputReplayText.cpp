// The strict replay-text reader: lines, separators, frame keys, decimal byte lists and the records
// they hold.
#include "simulation/state/QelInputReplayText.h"

#include <limits>

#include "simulation/state/QelByteStream.h"

namespace {

// The text is walked once, front to back: LineCursor cuts off one line at a time, Parser decides
// what the line means, and ParseRecord turns its decimal list into bytes and those into an input
// through QelInputFactory. The frame schedule comes first and is closed by three separator lines;
// the received list follows, closed by three more and the end of the text. A format error is
// thrown as QelReplayTextError, so the caller gets a complete result or none.
constexpr std::string_view kSeparator = "====";

struct Line {
    int m_Number;
    std::string_view m_Text;
};

// The text's lines one at a time, as the parser asks for them: nothing is indexed ahead, so a bad
// line is reported without walking the rest of the text.
class LineCursor {
public:
    // Keeps views into the caller's text, which must outlive the cursor. The first line is loaded
    // here, so a text without a line feed already throws during construction.
    explicit LineCursor(std::string_view text) : m_Text(text) { Load(); }
    bool AtEnd() const { return !m_HasLine; }
    const Line& Current() const { return m_Line; }
    void Advance() {
        ++m_Number;
        Load();
    }
    // The number the next line would have: one past the last line at the end of the text.
    int Number() const { return m_Number; }

private:
    void Load() {
        m_HasLine = m_Start < m_Text.size();
        if (!m_HasLine) return;
        // With "a\r\nb\n" the first search stops at 2, giving "a", and m_Start becomes 3; the next
        // line is "b" and m_Start becomes 5, the size. A final line feed therefore adds no empty
        // line after it.
        const std::size_t end = m_Text.find('\n', m_Start);
        if (end == std::string_view::npos) throw QelReplayTextError(m_Number, "the last line has no line feed");
        std::string_view line = m_Text.substr(m_Start, end - m_Start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_Line = {m_Number, line};
        m_Start = end + 1;
    }

    std::string_view m_Text;
    std::size_t m_Start = 0;
    int m_Number = 1;
    bool m_HasLine = false;
    Line m_Line{0, {}};
};

// Control characters become '?' so that an error message stays on one line. The cast to unsigned
// char matters where char is signed: a byte of 0x80 or more would be negative there and be
// replaced too.
std::string Quote(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string shown(text.substr(0, kShown));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

// ["-"] 1*DIGIT within the signed 32-bit range, written as the writer writes numbers.
bool ParseInt32(std::string_view text, int32_t& value) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // No leading zeros and no "-0": the writer never produces them.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return false;
    if (negative && text == "0") return false;
    // At most ten digits get here, so the sum cannot overflow 64 bits and one range check after
    // the loop is enough. "-2147483648" just passes it, while "2147483648" is one too large.
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// 1*(DEC-BYTE ","), then exactly one record.
QelReplayRecord ParseRecord(const Line& line, std::string_view list) {
    QelReplayRecord record;
    record.m_Line = line.m_Number;
    if (list.empty()) throw QelReplayTextError(line.m_Number, "no record bytes");
    std::size_t pos = 0;
    // Each turn consumes one number with its comma: "7,12," gives 7 and 12 and ends with pos at 5,
    // the size, while "7,12" fails on its second piece.
    while (pos < list.size()) {
        const std::size_t comma = list.find(',', pos);
        if (comma == std::string_view::npos)
            throw QelReplayTextError(line.m_Number, "the byte list does not end with a comma");
        const std::string_view piece = list.substr(pos, comma - pos);
        int32_t value = 0;
        // ParseInt32 accepts negative numbers, so the minus sign is refused separately; "256"
        // passes the length test and fails only the upper bound.
        if (piece.empty() || piece.size() > 3 || piece.front() == '-' || !ParseInt32(piece, value) ||
            value > 255)
            throw QelReplayTextError(line.m_Number, "byte " + std::to_string(record.m_Bytes.size() + 1) +
                                                        " " + Quote(piece) + " is not a decimal byte");
        record.m_Bytes.push_back(static_cast<uint8_t>(value));
        pos = comma + 1;
    }
    // The stream is opened only once the list is complete, so m_Bytes no longer grows while it is
    // being read.
    QelByteReadStream stream(record.m_Bytes);
    try {
        // A decode error knows nothing of the text, so it is rethrown with the line number; other
        // exception types pass through unchanged.
        record.m_Input = QelInputFactory::CreateInput(stream);
    } catch (const QelDecodeError& e) {
        throw QelReplayTextError(line.m_Number, std::string("bad record: ") + e.what());
    }
    // With 12 bytes listed and a decoder that stopped at 10, this reports 2 left over.
    if (stream.Position() != record.m_Bytes.size())
        throw QelReplayTextError(line.m_Number,
                                 std::to_string(record.m_Bytes.size() - stream.Position()) +
                                     " bytes after the record");
    return record;
}

class Parser {
public:
    explicit Parser(std::string_view text) : m_Lines(text) {}

    // Both loops end even without a separator, because AtSeparator throws at the end of the text.
    // Six separator lines alone are valid and give an empty replay.
    QelReplayText Parse() {
        QelReplayText replay;
        while (!AtSeparator()) ParseFrameLine(replay);
        ExpectSeparators();
        while (!AtSeparator()) ParseReceivedLine(replay);
        ExpectSeparators();
        if (!m_Lines.AtEnd())
            throw QelReplayTextError(m_Lines.Current().m_Number, "text after the closing separators");
        return replay;
    }

private:
    // The reference points at the cursor's single line slot, so it shows a different line after
    // Advance.
    const Line& Current() {
        if (m_Lines.AtEnd())
            throw QelReplayTextError(m_Lines.Number(), "unexpected end of text, \"====\" expected");
        return m_Lines.Current();
    }
    bool AtSeparator() { return Current().m_Text == kSeparator; }

    void ExpectSeparators() {
        for (int i = 0; i < 3; ++i) {
            const Line& line = Current();
            if (line.m_Text != kSeparator)
                throw QelReplayTextError(line.m_Number, "\"====\" expected, found " + Quote(line.m_Text));
            m_Lines.Advance();
        }
    }

    // The current line, the cursor moved past it.
    Line Take() {
        // Copied because Advance overwrites the slot; the copied view still points into the text
        // and stays valid.
        const Line line = Current();
        m_Lines.Advance();
        return line;
    }

    void ParseFrameLine(QelReplayText& replay) {
        const Line line = Take();
        if (line.m_Text.starts_with("\t\t")) {
            if (replay.m_Frames.empty())
                throw QelReplayTextError(line.m_Number, "record line before the first frame key");
            QelReplayText::Frame& frame = replay.m_Frames.back();
            QelReplayRecord record = ParseRecord(line, line.m_Text.substr(2));
            // The key is worked out again from the decoded time stamp, so a record cannot sit
            // under a frame that its own time does not belong to.
            const int32_t key = QelInputFrameKey(record.m_Input->m_Time);
            if (key != frame.m_Key)
                throw QelReplayTextError(line.m_Number, "record of frame " + std::to_string(key) +
                                                            " filed under frame " + std::to_string(frame.m_Key));
            // Comparing with the last record is enough, since the earlier ones passed the same
            // test. An equal sort key is refused as well.
            if (!frame.m_Inputs.empty() &&
                frame.m_Inputs.back().m_Input->GetSortOrder() >= record.m_Input->GetSortOrder())
                throw QelReplayTextError(line.m_Number,
                                         "records of a frame must ascend by player and type without repeats");
            frame.m_Inputs.push_back(std::move(record));
            return;
        }
        int32_t key = 0;
        if (!ParseInt32(line.m_Text, key))
            throw QelReplayTextError(line.m_Number, "frame key or record line expected, found " + Quote(line.m_Text));
        // Keys -1, 0, 5 pass; a second 5 or a later 3 is refused.
        if (!replay.m_Frames.empty() && replay.m_Frames.back().m_Key >= key)
            throw QelReplayTextError(line.m_Number, "frame key " + std::to_string(key) +
                                                        " does not ascend");
        replay.m_Frames.push_back({key, line.m_Number, {}});
    }

    void ParseReceivedLine(QelReplayText& replay) {
        const Line line = Take();
        if (!line.m_Text.starts_with("##"))
            throw QelReplayTextError(line.m_Number, "\"##\" line expected, found " + Quote(line.m_Text));
        const std::string_view rest = line.m_Text.substr(2);
        // The first pair of tabs splits the line: "##12\t\t7,1," gives frame 12 and the list
        // "7,1,". Unlike in the schedule, these lines need no order, and the frame is not compared
        // with the record's time.
        const std::size_t tabs = rest.find("\t\t");
        int32_t frame = 0;
        if (tabs == std::string_view::npos || !ParseInt32(rest.substr(0, tabs), frame))
            throw QelReplayTextError(line.m_Number, "\"##\" line needs a frame number, two tabs and the record bytes");
        replay.m_Received.push_back({frame, ParseRecord(line, rest.substr(tabs + 2))});
    }

    LineCursor m_Lines;
};

}  // namespace

QelReplayTextError::QelReplayTextError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), m_Line(line) {}

QelReplayText QelParseReplayText(std::string_view text) {
    // Checked before a Parser exists, because building one already scans for the first line. A
    // text of exactly the limit is accepted.
    if (text.size() > kQelReplayTextMaxBytes) {
        throw QelReplayTextError(1, "the text is " + std::to_string(text.size()) + " bytes, more than the " +
                                        std::to_string(kQelReplayTextMaxBytes) + " a replay text may hold");
    }
    return Parser(text).Parse();
}
