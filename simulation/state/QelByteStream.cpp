// Byte-array streams: little-endian packing, the 7-bit length prefix of strings, UTF-8 checks,
// and the fixed-point helpers shared by every stream.
#include "simulation/state/QelByteStream.h"

#include <limits>

#include "simulation/kernel/QelDebug.h"

namespace {

// Turns the simulation's numbers, vectors, lists and strings into bytes and back. The two base
// classes build the fixed-point, vector and list forms from virtual integer primitives, so a
// concrete stream supplies only those. In the byte streams, writes go through Put, which holds the
// closed check, and reads through Take, which asks Need first; string text is bounds-checked in
// ReadString instead. The bytes carry no type or field marks, so a reader must ask for the same
// forms in the same order as the writer used.
int64_t Raw(QelFloat value) { return value.i(); }
QelFloat FromRaw(int64_t raw) { return QelFloat::FromScaledValue(raw); }

// A string's length prefix has at most five 7-bit groups (a signed 32-bit length).
constexpr int kMaxLengthGroups = 5;

std::string At(std::size_t position) { return " at byte " + std::to_string(position); }

}  // namespace

// Decodes one code point per pass, then checks its range. E2 82 AC takes the three-byte branch: 2,
// then 0x82, then 0x20AC, which is at least 0x800 and passes. C0 80 decodes to 0, below the
// two-byte minimum of 0x80, and fails. Empty text is valid.
bool QelIsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t code = 0;
        // Smallest code point that needs this many bytes; anything lower is an overlong form.
        uint32_t least = 0;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            code = b0 & 0x1F;
            least = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            code = b0 & 0x0F;
            least = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3;
            code = b0 & 0x07;
            least = 0x10000;
        } else {
            // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above ends here.
            return false;
        }
        // The count left includes the lead byte, so it must exceed the continuation count; this
        // keeps the loop below inside the text.
        if (n - i <= static_cast<std::size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the two bases for the simulation's own types.

void QelWriteStream::WriteQelFloat(QelFloat value) { WriteLong(Raw(value)); }

// Halves the size by sending the raw scaled value in four bytes; a raw -5 travels as FB FF FF FF
// and is sign-extended again by ReadSmallQelFloat.
void QelWriteStream::WriteSmallQelFloat(QelFloat value) {
    const int64_t raw = Raw(value);
    QelDebug::Assert(raw < std::numeric_limits<int32_t>::max() &&
                         raw >= std::numeric_limits<int32_t>::min(),
                     "");
    WriteInt(static_cast<int32_t>(raw));
}

void QelWriteStream::WriteQelVector2(const QelVector2& value) {
    WriteQelFloat(value.x);
    WriteQelFloat(value.z);
}

void QelWriteStream::WriteSmallQelVector2(const QelVector2& value) {
    WriteSmallQelFloat(value.x);
    WriteSmallQelFloat(value.z);
}

// The count comes first as a signed 32-bit integer, so an empty list is just four zero bytes in
// the byte stream.
void QelWriteStream::WriteListQelFloat(const std::vector<QelFloat>& values) {
    QelDebug::Assert(values.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()),
                     "");
    WriteInt(static_cast<int32_t>(values.size()));
    for (const QelFloat& v : values) WriteQelFloat(v);
}

void QelWriteStream::WriteListQelVector2(const std::vector<QelVector2>& values) {
    QelDebug::Assert(values.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()),
                     "");
    WriteInt(static_cast<int32_t>(values.size()));
    for (const QelVector2& v : values) WriteQelVector2(v);
}

QelFloat QelReadStream::ReadQelFloat() { return FromRaw(ReadLong()); }

QelFloat QelReadStream::ReadSmallQelFloat() { return FromRaw(static_cast<int64_t>(ReadInt())); }

QelVector2 QelReadStream::ReadQelVector2() {
    QelVector2 v;
    v.x = ReadQelFloat();
    v.z = ReadQelFloat();
    return v;
}

QelVector2 QelReadStream::ReadSmallQelVector2() {
    QelVector2 v;
    v.x = ReadSmallQelFloat();
    v.z = ReadSmallQelFloat();
    return v;
}

std::vector<QelFloat> QelReadStream::ReadListQelFloat() {
    const int32_t count = ReadInt();
    if (count < 0) throw QelDecodeError("negative list count " + std::to_string(count));
    // Each element takes 8 bytes, so 20 bytes left allow a count of at most 2. Dividing the
    // remainder avoids a product that could overflow, and a corrupt count is refused before memory
    // is reserved for it.
    if (static_cast<std::size_t>(count) > Remaining() / 8)
        throw QelDecodeError("list count " + std::to_string(count) + " exceeds the " +
                             std::to_string(Remaining()) + " bytes left");
    std::vector<QelFloat> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) values.push_back(ReadQelFloat());
    return values;
}

std::vector<QelVector2> QelReadStream::ReadListQelVector2() {
    const int32_t count = ReadInt();
    if (count < 0) throw QelDecodeError("negative list count " + std::to_string(count));
    // A vector is two 8-byte values, hence 16 bytes per element.
    if (static_cast<std::size_t>(count) > Remaining() / 16)
        throw QelDecodeError("list count " + std::to_string(count) + " exceeds the " +
                             std::to_string(Remaining()) + " bytes left");
    std::vector<QelVector2> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) values.push_back(ReadQelVector2());
    return values;
}

// ---------------------------------------------------------------------------------------------
// QelByteWriteStream

QelByteWriteStream::QelByteWriteStream() { m_Buffer.reserve(64); }

// Appends the low bytes of the value, least significant first: 0x0102 in two bytes becomes 02 01.
// Shifting the value makes the result independent of the machine's byte order.
void QelByteWriteStream::Put(uint64_t bits, int bytes) {
    if (m_Closed) throw std::logic_error("write to a closed stream");
    for (int i = 0; i < bytes; ++i) m_Buffer.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void QelByteWriteStream::WriteBool(bool value) { Put(value ? 1u : 0u, 1); }
// Going through the unsigned type keeps the two's-complement pattern; Put drops the upper half.
void QelByteWriteStream::WriteInt(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
void QelByteWriteStream::WriteUInt(uint32_t value) { Put(value, 4); }
void QelByteWriteStream::WriteLong(int64_t value) { Put(static_cast<uint64_t>(value), 8); }
void QelByteWriteStream::WriteByte(uint8_t value) { Put(value, 1); }
void QelByteWriteStream::WriteShort(int16_t value) { Put(static_cast<uint16_t>(value), 2); }
void QelByteWriteStream::WriteUShort(uint16_t value) { Put(value, 2); }

void QelByteWriteStream::WriteString(std::string_view text) {
    // A text that a reader would refuse is refused here as well, so every record written reads back.
    QelDebug::Assert(QelIsValidUtf8(text) &&
                         text.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()),
                     "");
    auto length = static_cast<uint32_t>(text.size());
    // Low seven bits first, with the top bit set while more follow: length 300 is written as AC
    // 02, and length 0 as a single 00.
    while (length >= 0x80) {
        Put((length & 0x7F) | 0x80, 1);
        length >>= 7;
    }
    Put(length, 1);
    for (char c : text) Put(static_cast<uint8_t>(c), 1);
}

void QelByteWriteStream::Close() { m_Closed = true; }

// Hands out a copy, so later writes don't change it; it works after Close as well.
std::vector<uint8_t> QelByteWriteStream::Result() const { return m_Buffer; }

void QelByteWriteStream::Clear() { m_Buffer.clear(); }

// ---------------------------------------------------------------------------------------------
// QelByteReadStream

QelByteReadStream::QelByteReadStream(std::span<const uint8_t> bytes)
    : m_Bytes(bytes.begin(), bytes.end()) {}

// Adding to the position, not subtracting from the size, keeps an empty array from wrapping
// around.
bool QelByteReadStream::ReachedEnd() const { return m_Position + 1 >= m_Bytes.size(); }

void QelByteReadStream::Close() { m_Closed = true; }

std::size_t QelByteReadStream::Remaining() const {
    return m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
}

// Throws before anything is consumed, so a failed fixed-width read leaves the position where it
// was.
void QelByteReadStream::Need(std::size_t bytes) const {
    if (m_Closed) throw QelDecodeError("read from a closed stream");
    if (bytes > Remaining())
        throw QelDecodeError("end of data: " + std::to_string(bytes) + " bytes needed" +
                             At(m_Position) + ", " + std::to_string(Remaining()) + " left");
}

uint64_t QelByteReadStream::Take(int bytes) {
    Need(static_cast<std::size_t>(bytes));
    uint64_t bits = 0;
    // The byte is widened before the shift, since shifting a promoted int by 32 or more would be
    // undefined.
    for (int i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(m_Bytes[m_Position + i]) << (8 * i);
    m_Position += static_cast<std::size_t>(bytes);
    return bits;
}

bool QelByteReadStream::ReadBool() { return Take(1) != 0; }
int32_t QelByteReadStream::ReadInt() { return static_cast<int32_t>(static_cast<uint32_t>(Take(4))); }
uint32_t QelByteReadStream::ReadUInt() { return static_cast<uint32_t>(Take(4)); }
int64_t QelByteReadStream::ReadLong() { return static_cast<int64_t>(Take(8)); }
uint8_t QelByteReadStream::ReadByte() { return static_cast<uint8_t>(Take(1)); }
int16_t QelByteReadStream::ReadShort() { return static_cast<int16_t>(static_cast<uint16_t>(Take(2))); }
uint16_t QelByteReadStream::ReadUShort() { return static_cast<uint16_t>(Take(2)); }

std::string QelByteReadStream::ReadString() {
    const std::size_t start = m_Position;
    uint32_t length = 0;
    for (int group = 0;; ++group) {
        const uint8_t b = ReadByte();
        // The fifth group supplies bits 28 and up. Allowing at most 0x07 there keeps the length
        // within 31 bits and also rules out a continuation bit, so the loop ends by the fifth
        // byte.
        if (group == kMaxLengthGroups - 1 && b > 0x07)
            throw QelDecodeError("string length prefix over-long or beyond 2147483647" + At(start));
        length |= static_cast<uint32_t>(b & 0x7F) << (7 * group);
        if ((b & 0x80) == 0) break;
    }
    // Checked before the string is built, so a false length neither allocates nor reads past the
    // array.
    if (length > Remaining())
        throw QelDecodeError("string length " + std::to_string(length) + At(start) + " exceeds the " +
                             std::to_string(Remaining()) + " bytes left");
    std::string text(reinterpret_cast<const char*>(m_Bytes.data() + m_Position), length);
    if (!QelIsValidUtf8(text)) throw QelDecodeError("string is not valid UTF-8" + At(start));
    // Moves past the text only once it is accepted; after a refusal the position stays just behind
    // the length prefix.
    m_Position += length;
    return text;
}
