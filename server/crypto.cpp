// OpenSSL's EVP digests, RAND_bytes and HMAC behind four small functions.
#include "server/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace server {

namespace {

// Each byte becomes two digits, high nibble first: 0xA7 gives "a7", so the text is twice as long
// as the input.
std::string hexOf(const unsigned char* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

}  // namespace

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Throws rather than return a hash of nothing. On success, size is 32 for SHA-256, giving 64 hex
  // digits.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return hexOf(digest, size);
}

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
    throw std::runtime_error("the random generator failed");
  return hexOf(buffer.data(), buffer.size());
}

// Assembles four random bytes big-endian: bytes 01 02 03 04 give 0x01020304.
std::uint32_t randomU32() {
  unsigned char b[4];
  if (RAND_bytes(b, 4) != 1) throw std::runtime_error("the random generator failed");
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::uint32_t hmacU32(const std::string& key, const std::string& message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // HMAC returns null on failure. The size check makes sure four bytes of mac exist before they
  // are read.
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size) ||
      size < 4)
    throw std::runtime_error("HMAC failed");
  return (std::uint32_t{mac[0]} << 24) | (std::uint32_t{mac[1]} << 16) | (std::uint32_t{mac[2]} << 8) | mac[3];
}

}  // namespace server
