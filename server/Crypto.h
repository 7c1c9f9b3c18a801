#pragma once
// Small wrappers over OpenSSL: randomness, digests, password hashing and the
// self-signed certificate a fresh data directory starts with.
#include <cstdint>
#include <string>
#include <string_view>

namespace vcs {

std::string randomBytes(size_t n);
std::string toHex(std::string_view bytes);
std::string sha256Hex(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);
// Compares in time that does not depend on where the texts differ.
bool equalConstantTime(std::string_view a, std::string_view b);

struct PasswordHash {
    std::string salt;  // hex
    std::string hash;  // hex
    int iterations = 0;
};
constexpr int kPasswordIterations = 120000;
PasswordHash hashPassword(std::string_view password, int iterations = kPasswordIterations);
bool checkPassword(std::string_view password, const PasswordHash& stored);

// Writes a P-256 key and a certificate for localhost, 127.0.0.1 and ::1 (plus
// extraHost when not empty). Throws std::runtime_error on failure.
void writeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath,
                                const std::string& extraHost);

}  // namespace vcs
