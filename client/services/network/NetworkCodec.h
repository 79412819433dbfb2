// The game-server wire codec, shared by the client and the local game server: zlib deflate and
// inflate, Base64, the session-id XOR scramble and the MD5 digest of a request body.
// The scramble and the digest are obfuscation and a checksum, not security: anyone who sees a
// request sees the session id it is scrambled with. Secrecy on the wire comes from https only.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace NetworkCodec {

// The largest answer the client inflates; a bigger one fails like a broken stream.
inline constexpr std::size_t kMaxInflatedBytes = 16u << 20;

// A zlib stream (RFC 1950: header and Adler-32) at the default level.
std::string Deflate(std::string_view bytes);

enum class InflateStatus { Ok, Empty, Failed };
struct InflateResult {
  InflateStatus m_Status = InflateStatus::Failed;
  std::string m_Bytes;
  std::string m_Message;  // why inflating failed
};
// Inflates one zlib stream; bytes after its end are ignored. Empty when it holds no data (or
// there is no input); Failed for a broken or truncated stream, or past maxBytes.
InflateResult Inflate(std::string_view bytes, std::size_t maxBytes = kMaxInflatedBytes);

// Skips leading line feeds, carriage returns and blanks; when every byte is one of them,
// nothing is skipped.
std::string_view SkipLeadingBreaks(std::string_view bytes);

// Standard alphabet, padded, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Strict: the standard alphabet, length a multiple of 4, padding only at the end.
std::optional<std::string> Base64Decode(std::string_view text);

// Whether the JSON text nests arrays and objects at most maxDepth deep (checked before parsing,
// so that no reader or writer recurses deeper on outside input).
bool NestingWithin(std::string_view json, int maxDepth);

// Each byte i XOR key[i mod n]; the bytes unchanged for an empty key. Its own inverse.
std::string Scramble(std::string_view bytes, std::string_view key);
// The session id as the ASCII key bytes of the scramble: "?" for every non-ASCII byte.
std::string AsciiKey(std::string_view sessionId);

// The "data" and "k" fields of a request post.
struct RequestBody {
  std::string m_Data;
  std::string m_Digest;
};
// Logged in (uid > 0 and a session id): data = Base64(scramble(deflate(json))), k = MD5(data +
// sid). Otherwise data = the JSON text itself and k = MD5(json + sid).
RequestBody EncodeRequest(std::string_view json, long long uid, std::string_view sessionId);
// The digest a request body must carry: lower-case hex MD5 of data followed by the session id.
std::string Digest(std::string_view data, std::string_view sessionId);
// The reverse of EncodeRequest for a scrambled body (the digest is checked by the caller).
// None when the Base64 is broken or the stream does not inflate within maxBytes.
std::optional<std::string> DecodeScrambledRequest(std::string_view data, std::string_view sessionId,
                                                  std::size_t maxBytes);

}  // namespace NetworkCodec
