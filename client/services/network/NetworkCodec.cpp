// zlib, Base64, the XOR scramble and the request body of the game-server protocol.
#include "client/services/network/NetworkCodec.h"

#include <openssl/evp.h>
#include <zlib.h>

#include "client/services/utils/Utils.h"


namespace NetworkCodec {

// Turns the request JSON into the posted body and back, and inflates answers. EncodeRequest runs
// Deflate, Scramble and Base64Encode in that order, and DecodeScrambledRequest undoes the steps in
// reverse; both take the key from AsciiKey, so they XOR with the same bytes. The functions share
// no state.
std::string Deflate(std::string_view bytes) {
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  std::string out;
  char chunk[2000];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  do {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    // All input is there from the start, so Z_OK only means that the chunk filled up; a stream of
    // 4500 bytes takes rounds of 2000, 2000 and 500.
    rc = deflate(&z, Z_FINISH);
    out.append(chunk, sizeof chunk - z.avail_out);
  } while (rc == Z_OK);
  deflateEnd(&z);
  return out;
}

InflateResult Inflate(std::string_view bytes, std::size_t maxBytes) {
  // The status starts as Failed, so the failing exits only have to set a message.
  InflateResult result;
  if (bytes.empty()) {
    result.m_Status = InflateStatus::Empty;
    return result;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    result.m_Message = "inflater could not start";
    return result;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  char chunk[16384];
  int rc = Z_OK;
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - z.avail_out;
    // Tested before appending, so the result never grows past the limit; exactly maxBytes still
    // passes.
    if (result.m_Bytes.size() + produced > maxBytes) {
      result.m_Message = "inflated answer larger than " + std::to_string(maxBytes) + " bytes";
      inflateEnd(&z);
      result.m_Bytes.clear();
      return result;
    }
    result.m_Bytes.append(chunk, produced);
    if (rc == Z_STREAM_END) break;
    // Ends the loop for a stream that stops early: zlib then lacks input and can produce nothing
    // more. Partial output is thrown away with it.
    if (rc != Z_OK || (z.avail_in == 0 && produced == 0)) {
      result.m_Message = z.msg ? z.msg : (rc == Z_OK || rc == Z_BUF_ERROR ? "truncated stream" : "broken stream");
      inflateEnd(&z);
      result.m_Bytes.clear();
      return result;
    }
  }
  inflateEnd(&z);
  result.m_Status = result.m_Bytes.empty() ? InflateStatus::Empty : InflateStatus::Ok;
  return result;
}

std::string_view SkipLeadingBreaks(std::string_view bytes) {
  // None of these three bytes can begin a zlib stream, whose first byte has 8 in its low four
  // bits, so no data is lost.
  const std::size_t first = bytes.find_first_not_of("\n\r ");
  return first == std::string_view::npos ? bytes : bytes.substr(first);
}

std::string Base64Encode(std::string_view bytes) {
  // Each started group of three bytes gives four characters: 5 bytes give 8. The zero that
  // EVP_EncodeBlock adds lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      // In a text of 8 characters "=" is accepted at positions 6 and 7 only; the padding test
      // below refuses a letter after it.
      if (i + 2 < text.size()) return std::nullopt;  // padding only in the last two places
      ++padding;
    } else if (!alpha || padding > 0) {
      return std::nullopt;
    }
  }
  if (text.empty()) return std::string();
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes: "TQ==" gives 3, less 2 leaves the single byte
  // "M".
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

bool NestingWithin(std::string_view json, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      // Skipping the escaped character keeps \" from ending the string, and brackets inside
      // strings do not count.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // "[[1]]" fails a limit of 1 at its second bracket. Whether brackets match is not checked.
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::string Scramble(std::string_view bytes, std::string_view key) {
  std::string out(bytes);
  if (key.empty()) return out;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

std::string AsciiKey(std::string_view sessionId) {
  std::string key(sessionId);
  for (char& c : key)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return key;
}

std::string Digest(std::string_view data, std::string_view sessionId) {
  std::string text(data);
  text.append(sessionId);
  return Utils::GetMd5Hash(text);
}

RequestBody EncodeRequest(std::string_view json, long long uid, std::string_view sessionId) {
  RequestBody body;
  if (uid > 0 && !sessionId.empty()) {
    body.m_Data = Base64Encode(Scramble(Deflate(json), AsciiKey(sessionId)));
  } else {
    body.m_Data = std::string(json);
  }
  // The digest covers the data as sent, so a receiver can check it before decoding.
  body.m_Digest = Digest(body.m_Data, sessionId);
  return body;
}

std::optional<std::string> DecodeScrambledRequest(std::string_view data, std::string_view sessionId,
                                                  std::size_t maxBytes) {
  auto raw = Base64Decode(data);
  if (!raw) return std::nullopt;
  InflateResult inflated = Inflate(Scramble(*raw, AsciiKey(sessionId)), maxBytes);
  // Only Failed gives none; a stream without data decodes to an empty string.
  if (inflated.m_Status == InflateStatus::Failed) return std::nullopt;
  return std::move(inflated.m_Bytes);
}

}  // namespace NetworkCodec
