// Binary streams of the simulation's records: little-endian integers, one-byte bools, strings as
// a 7-bit-group length prefix and UTF-8 bytes, and the forms of the fixed-point number types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"

// Thrown by a read stream when the bytes do not hold what is asked for: data cut short, a string
// length that is over-long or larger than what is left, invalid UTF-8, a negative count, or a
// read after Close. Receivers of outside bytes catch this type (an unknown record type throws it
// as well).
class QelDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool QelIsValidUtf8(std::string_view text);

class QelWriteStream {
public:
    virtual ~QelWriteStream() = default;

    virtual void WriteBool(bool value) = 0;
    virtual void WriteInt(int32_t value) = 0;
    virtual void WriteUInt(uint32_t value) = 0;
    virtual void WriteLong(int64_t value) = 0;
    virtual void WriteString(std::string_view text) = 0;
    virtual void WriteByte(uint8_t value) = 0;
    virtual void WriteShort(int16_t value) = 0;
    virtual void WriteUShort(uint16_t value) = 0;
    virtual void Close() = 0;
    virtual std::vector<uint8_t> Result() const = 0;

    void WriteQelFloat(QelFloat value);
    // Asserts that the raw value fits a signed 32-bit integer below its largest value.
    void WriteSmallQelFloat(QelFloat value);
    void WriteQelVector2(const QelVector2& value);
    void WriteSmallQelVector2(const QelVector2& value);
    void WriteListQelFloat(const std::vector<QelFloat>& values);
    void WriteListQelVector2(const std::vector<QelVector2>& values);
};

class QelReadStream {
public:
    virtual ~QelReadStream() = default;

    virtual bool ReachedEnd() const = 0;
    virtual void Close() = 0;
    virtual bool ReadBool() = 0;
    virtual int32_t ReadInt() = 0;
    virtual uint32_t ReadUInt() = 0;
    virtual int64_t ReadLong() = 0;
    virtual std::string ReadString() = 0;
    virtual uint8_t ReadByte() = 0;
    virtual int16_t ReadShort() = 0;
    virtual uint16_t ReadUShort() = 0;

    QelFloat ReadQelFloat();
    QelFloat ReadSmallQelFloat();
    QelVector2 ReadQelVector2();
    QelVector2 ReadSmallQelVector2();
    std::vector<QelFloat> ReadListQelFloat();
    std::vector<QelVector2> ReadListQelVector2();

protected:
    // Bytes not yet read; lets the list readers refuse a count before allocating for it.
    virtual std::size_t Remaining() const = 0;
};

// Writes into a growable byte buffer in memory.
class QelByteWriteStream final : public QelWriteStream {
public:
    QelByteWriteStream();

    void WriteBool(bool value) override;
    void WriteInt(int32_t value) override;
    void WriteUInt(uint32_t value) override;
    void WriteLong(int64_t value) override;
    void WriteString(std::string_view text) override;
    void WriteByte(uint8_t value) override;
    void WriteShort(int16_t value) override;
    void WriteUShort(uint16_t value) override;
    void Close() override;
    std::vector<uint8_t> Result() const override;

    // Empties the buffer so that the next record starts at position 0.
    void Clear();

private:
    void Put(uint64_t bits, int bytes);

    std::vector<uint8_t> m_Buffer;
    bool m_Closed = false;
};

// Reads from a byte array, from position 0. The bytes are copied, so the caller's array may go.
class QelByteReadStream final : public QelReadStream {
public:
    explicit QelByteReadStream(std::span<const uint8_t> bytes);

    // True when at most one unread byte is left.
    bool ReachedEnd() const override;
    void Close() override;
    bool ReadBool() override;
    int32_t ReadInt() override;
    uint32_t ReadUInt() override;
    int64_t ReadLong() override;
    std::string ReadString() override;
    uint8_t ReadByte() override;
    int16_t ReadShort() override;
    uint16_t ReadUShort() override;

    std::size_t Position() const { return m_Position; }

protected:
    std::size_t Remaining() const override;

private:
    uint64_t Take(int bytes);
    void Need(std::size_t bytes) const;

    std::vector<uint8_t> m_Bytes;
    std::size_t m_Position = 0;
    bool m_Closed = false;
};
