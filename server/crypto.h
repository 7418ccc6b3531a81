// The server's few cryptographic needs, on OpenSSL: hashes of tokens and
// replays, random tokens and clocks, and the daily clock derived from a
// secret.
#pragma once

#include <cstdint>
#include <string>

namespace server {

// SHA-256 of the bytes, 64 lower-case hex digits.
std::string sha256Hex(const std::string& bytes);
// `bytes` bytes from the system's cryptographic generator, as hex. Throws
// std::runtime_error when the generator fails (never falls back).
std::string randomHex(std::size_t bytes);
std::uint32_t randomU32();
// The first four bytes of HMAC-SHA-256(key, message), big-endian.
std::uint32_t hmacU32(const std::string& key, const std::string& message);

}  // namespace server
