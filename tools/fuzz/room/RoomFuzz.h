// Shared pieces of the room service's fuzz targets: an input read as a sequence of chunks
// (a kind byte, a 16-bit length, the bytes), and the seeds a target writes for itself into the
// corpus folder the runner names (QEL_FUZZ_SEED_DIR), since its inputs are binary messages best
// made by the encoders themselves.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace roomfuzz {

struct Chunk {
    std::uint8_t m_Kind = 0;
    std::span<const std::uint8_t> m_Bytes;
};

class Chunks {
public:
    Chunks(const std::uint8_t* data, std::size_t size) : m_Data(data, size) {}
    bool Next(Chunk& c) {
        if (m_Pos + 3 > m_Data.size()) return false;
        c.m_Kind = m_Data[m_Pos];
        std::size_t n = m_Data[m_Pos + 1] | (m_Data[m_Pos + 2] << 8);
        m_Pos += 3;
        n = std::min(n, m_Data.size() - m_Pos);
        c.m_Bytes = m_Data.subspan(m_Pos, n);
        m_Pos += n;
        return true;
    }

private:
    std::span<const std::uint8_t> m_Data;
    std::size_t m_Pos = 0;
};

// Builds an input of chunks, for seeds.
class Seed {
public:
    Seed& Add(std::uint8_t kind, const std::vector<std::uint8_t>& bytes) {
        m_Bytes.push_back(kind);
        m_Bytes.push_back(static_cast<std::uint8_t>(bytes.size()));
        m_Bytes.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Seed& Add(std::uint8_t kind, const std::string& text) { return Add(kind, std::vector<std::uint8_t>(text.begin(), text.end())); }
    void Write(const std::string& name) const {
        const char* dir = std::getenv("QEL_FUZZ_SEED_DIR");
        if (!dir || !*dir) return;
        std::ofstream(std::string(dir) + "/seed-" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
    }

private:
    std::vector<std::uint8_t> m_Bytes;
};

inline std::string Text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

}  // namespace roomfuzz
