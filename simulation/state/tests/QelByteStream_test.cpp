// Byte streams: the little-endian forms, the string prefix, end detection and the refusal of
// malformed bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/state/QelByteStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Several tests pass a braced temporary that is gone after the statement, so their later reads
// depend on the stream not needing the caller's vector any more.
QelByteReadStream Reader(const Bytes& bytes) { return QelByteReadStream(bytes); }

// The sizes add up to 22 bytes: 4 for an int, 2 for each short, 8 for the long, 1 each for bool
// and byte. Reading starts from the literal array, not from the writer's output, so a mistake
// shared by writer and reader cannot cancel itself out.
TEST(QelByteStream, IntegersAreLittleEndianTwosComplement) {
    QelByteWriteStream w;
    w.WriteInt(-2);
    w.WriteShort(-1);
    w.WriteUShort(0x1234);
    w.WriteLong(0x0102030405060708LL);
    w.WriteBool(true);
    w.WriteByte(200);
    w.WriteUInt(0x80000000u);
    const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 8, 7, 6, 5, 4, 3, 2, 1,
                            1,    200,  0,    0,    0,    0x80};
    EXPECT_EQ(w.Result(), expected);

    auto r = Reader(expected);
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadShort(), -1);
    EXPECT_EQ(r.ReadUShort(), 0x1234);
    EXPECT_EQ(r.ReadLong(), 0x0102030405060708LL);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadUInt(), 0x80000000u);
}

TEST(QelByteStream, AnyNonZeroByteReadsAsTrue) {
    auto r = Reader({0, 1, 7, 255});
    EXPECT_FALSE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
}

TEST(QelByteStream, StringsCarryASevenBitLengthPrefix) {
    QelByteWriteStream w;
    w.WriteString("IsNullOrEmpty");
    Bytes expected = {13};
    for (char c : std::string("IsNullOrEmpty")) expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(w.Result(), expected);

    const std::string long128(128, 'a');
    w.Clear();
    w.WriteString(long128);
    const Bytes out = w.Result();
    // A length of 128 needs two groups of seven bits: the low group is 0 and carries the
    // continuation bit, giving 128, and the next group is 1. Two prefix bytes plus 128 letters
    // make 130.
    ASSERT_EQ(out.size(), 130u);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 1);

    w.Clear();
    w.WriteString("Zo\xC3\xAB");
    w.WriteString("");
    w.WriteString(long128);
    // Three strings in one buffer show that a read consumes exactly its prefix and text; a
    // miscounted multibyte character would shift the strings after it.
    auto r = Reader(w.Result());
    EXPECT_EQ(r.ReadString(), "Zo\xC3\xAB");
    EXPECT_EQ(r.ReadString(), "");
    EXPECT_EQ(r.ReadString(), long128);
}

TEST(QelByteStream, ReachedEndWhenAtMostOneByteIsLeft) {
    auto r = Reader({1, 2, 3, 4, 5, 6, 7});
    r.ReadInt();
    r.ReadByte();
    // Two bytes are left at position 5 and one at position 6, so a loop that stops on ReachedEnd
    // leaves a lone last byte unread.
    EXPECT_FALSE(r.ReachedEnd());  // position 5
    r.ReadByte();
    EXPECT_TRUE(r.ReachedEnd());  // position 6
    EXPECT_TRUE(Reader({}).ReachedEnd());
}

TEST(QelByteStream, ClearKeepsOnlyTheNextRecord) {
    QelByteWriteStream w;
    w.WriteInt(7);
    // Without this call the result would be 7, 0, 0, 0, 9, 0.
    w.Clear();
    w.WriteShort(9);
    EXPECT_EQ(w.Result(), (Bytes{9, 0}));
}

TEST(QelByteStream, SmallFloatMustFitThirtyTwoBits) {
    QelByteWriteStream w;
    w.WriteSmallQelFloat(QelFloat::FromScaledValue(2147483646));
    EXPECT_EQ(w.Result(), (Bytes{254, 255, 255, 127}));
    // The accepted range is lopsided: 2147483647 is refused although 32 bits could hold it, while
    // -2147483648 passes below.
    EXPECT_ANY_THROW(w.WriteSmallQelFloat(QelFloat::FromScaledValue(2147483647)));
    EXPECT_ANY_THROW(w.WriteSmallQelFloat(QelFloat::FromScaledValue(-2147483649LL)));

    // The first value is still in the buffer, and the reader would return it instead of the
    // negative one.
    w.Clear();
    w.WriteSmallQelFloat(QelFloat::FromScaledValue(-2147483648LL));
    auto r = Reader(w.Result());
    EXPECT_EQ(r.ReadSmallQelFloat().i(), -2147483648LL);  // sign-extended
}

TEST(QelByteStream, FixedPointVectorsAndListsRoundTrip) {
    QelVector2 v;
    v.x = QelFloat::FromScaledValue(-15000);
    // A value above 32 bits shows that the full vector form keeps 64 bits per component, where the
    // small form has four bytes.
    v.z = QelFloat::FromScaledValue(1LL << 40);
    QelVector2 s;
    s.x = QelFloat::FromScaledValue(-1);
    s.z = QelFloat::FromScaledValue(500);
    QelByteWriteStream w;
    w.WriteQelFloat(QelFloat::FromScaledValue(-3));
    w.WriteQelVector2(v);
    w.WriteSmallQelVector2(s);
    w.WriteListQelFloat({QelFloat::FromScaledValue(1), QelFloat::FromScaledValue(2)});
    w.WriteListQelVector2({v, s});
    // A list is a four-byte count followed by its elements, 8 bytes per number and 16 per vector,
    // so the total is 88.
    EXPECT_EQ(w.Result().size(), 8u + 16 + 8 + (4 + 16) + (4 + 32));

    auto r = Reader(w.Result());
    EXPECT_EQ(r.ReadQelFloat().i(), -3);
    const QelVector2 v2 = r.ReadQelVector2();
    EXPECT_EQ(v2.x.i(), -15000);
    EXPECT_EQ(v2.z.i(), 1LL << 40);
    const QelVector2 s2 = r.ReadSmallQelVector2();
    EXPECT_EQ(s2.x.i(), -1);
    EXPECT_EQ(s2.z.i(), 500);
    const auto floats = r.ReadListQelFloat();
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[1].i(), 2);
    const auto vectors = r.ReadListQelVector2();
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[1].z.i(), 500);
}

TEST(QelByteStream, WriterRefusesTextThatIsNotUtf8) {
    QelByteWriteStream w;
    EXPECT_ANY_THROW(w.WriteString("\xFF"));
}

// Every malformed input ends in a QelDecodeError, never in a read past the array.
TEST(QelByteStream, MalformedBytesGiveADecodeError) {
    struct Case {
        const char* what;
        Bytes bytes;
        int read;  // 0 int, 1 string, 2 float list, 3 vector list
    };
    // Several rows sit just past a limit. The prefix ending in 0x08 encodes 0x8FFFFFFF, above the
    // int32 maximum, while the one ending in 0x07 is exactly 2147483647 and fails because one byte
    // follows. The float count 0x40000000 times 8 is 2^33, which wraps to 0 in 32-bit arithmetic,
    // so a size check done that narrowly would let it through. The surrogate row decodes to U+D800
    // and the last text row to U+110000. Two vectors need 32 bytes and 16 are there.
    const std::vector<Case> cases = {
        {"int cut short", {1, 2, 3}, 0},
        {"empty string prefix", {}, 1},
        {"prefix of six groups", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 1},
        {"prefix beyond int32", {0xFF, 0xFF, 0xFF, 0xFF, 0x08}, 1},
        {"length beyond the bytes left", {0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'}, 1},
        {"length one more than left", {3, 'a', 'b'}, 1},
        {"overlong UTF-8", {2, 0xC0, 0x80}, 1},
        {"lone surrogate", {3, 0xED, 0xA0, 0x80}, 1},
        {"stray continuation", {1, 0x80}, 1},
        {"cut multibyte", {1, 0xC3}, 1},
        {"beyond U+10FFFF", {4, 0xF4, 0x90, 0x80, 0x80}, 1},
        {"negative float count", {0xFF, 0xFF, 0xFF, 0xFF}, 2},
        {"float count beyond bytes", {0x00, 0x00, 0x00, 0x40, 1, 2, 3, 4, 5, 6, 7, 8}, 2},
        {"vector count beyond bytes", {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 3},
    };
    for (const Case& c : cases) {
        auto r = Reader(c.bytes);
        switch (c.read) {
            case 0: EXPECT_THROW(r.ReadInt(), QelDecodeError) << c.what; break;
            case 1: EXPECT_THROW(r.ReadString(), QelDecodeError) << c.what; break;
            case 2: EXPECT_THROW(r.ReadListQelFloat(), QelDecodeError) << c.what; break;
            default: EXPECT_THROW(r.ReadListQelVector2(), QelDecodeError) << c.what; break;
        }
    }
}

TEST(QelByteStream, ReadingAfterCloseIsADecodeError) {
    auto r = Reader({1, 2, 3, 4});
    // Four unread bytes remain, so the error comes from closing and not from running out of data.
    r.Close();
    EXPECT_THROW(r.ReadByte(), QelDecodeError);
}

}  // namespace
