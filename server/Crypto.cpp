/*
 * Wraps OpenSSL so that callers deal in strings, either raw bytes or lower-case hex. Hashing a
 * password draws a salt, derives a key and returns both as hex with the iteration count; checking
 * decodes the salt and derives again with the stored count. The certificate writer builds and
 * signs everything in memory before it opens either output file, so a failure up to that point
 * leaves existing files as they were.
 */
#include "Crypto.h"

#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vcs {

// RAND_bytes returns 1 only when it filled the buffer. Anything else throws, so the zero-filled
// string is not handed out as random data.
std::string randomBytes(size_t n) {
    std::string out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("the system has no randomness to give");
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // The loop variable is unsigned because a negative char would index before the digit table.
    // Byte 0xE2 gives index 14, then 2: "e2".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts lower-case digits only, as toHex writes them. One bad digit empties the whole result,
// and an unpaired last character is ignored: "4f" gives byte 79, "4f7" gives the same.
static std::string fromHex(std::string_view hex) {
    std::string out;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    return toHex({reinterpret_cast<char*>(md), len});
}

// Returns the 32 raw bytes, not hex. They may include zero bytes, so the length is passed along
// with the buffer.
std::string hmacSha256(std::string_view key, std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len);
    return {reinterpret_cast<char*>(md), len};
}

bool equalConstantTime(std::string_view a, std::string_view b) {
    // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both. Different
    // lengths therefore return at once.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Hashes already stored depend on the digest and the 32-byte output size; changing either makes
// them stop matching.
static std::string pbkdf2(std::string_view password, std::string_view salt, int iterations) {
    std::string out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

PasswordHash hashPassword(std::string_view password, int iterations) {
    // A new salt for each call gives equal passwords different hashes. The count travels with the
    // result, so a later change of the default leaves older hashes checkable.
    std::string salt = randomBytes(16);
    return {toHex(salt), toHex(pbkdf2(password, salt, iterations)), iterations};
}

bool checkPassword(std::string_view password, const PasswordHash& stored) {
    // A default-constructed PasswordHash has zero iterations and so matches no password.
    if (stored.iterations <= 0) return false;
    std::string expected = fromHex(stored.hash);
    // The derived key has 32 bytes, so a stored hash that fromHex could not read, and returned
    // empty, fails on size.
    return equalConstantTime(pbkdf2(password, fromHex(stored.salt), stored.iterations), expected);
}

namespace {
// One deleter serves three handle types through overloads. unique_ptr skips it for null, which
// matters because fclose must not receive a null pointer.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(FILE* p) const { std::fclose(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

void addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here. The "hash" key identifier is computed from
    // the subject's public key, so that key must be set before the extension is added.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("certificate extension rejected: " + value);
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stored its own copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

Owned<FILE> openPrivate(const std::string& path) {
    // The key file is created readable by its owner only.
    mode_t old = umask(077);
    // fopen asks for mode 0666, which the 077 mask cuts to 0600. The mask belongs to the whole
    // process, so it is restored right away, before the check that may throw.
    FILE* f = std::fopen(path.c_str(), "wb");
    umask(old);
    if (!f) throw std::runtime_error("cannot write " + path);
    return Owned<FILE>(f);
}
}  // namespace

void writeSelfSignedCertificate(const std::string& certPath, const std::string& keyPath,
                                const std::string& extraHost) {
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("key generation failed");
    Owned<X509> cert(X509_new());
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    std::string serial = randomBytes(16);
    // With the top bit clear the serial fits 16 bytes in DER; otherwise a zero byte would be put
    // in front to keep it positive. For example 0x9c becomes 0x1c.
    serial[0] = static_cast<char>(serial[0] & 0x7f);
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(serial.data()), 16, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour in the past lets clients with slightly slow clocks accept a new
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("vialcaster-server"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // The name is copied, so both entries must be in place first. Issuer equal to subject is what
    // makes the certificate self-issued.
    X509_set_issuer_name(cert.get(), name);
    std::string san = "DNS:localhost,IP:127.0.0.1,IP:::1";
    // An extra host "play.lan" appends ",DNS:play.lan"; "localhost" is skipped because the list
    // already has it.
    if (!extraHost.empty() && extraHost != "localhost") san += ",DNS:" + extraHost;
    addExtension(cert.get(), NID_subject_alt_name, san);
    // A CA flag lets clients take this very file as their trust anchor.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    // The signature covers all fields and extensions, so any new one must be added above this
    // step.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        throw std::runtime_error("certificate signing failed");

    auto keyFile = openPrivate(keyPath);
    if (!PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        throw std::runtime_error("cannot write " + keyPath);
    Owned<FILE> certFile(std::fopen(certPath.c_str(), "wb"));
    if (!certFile || !PEM_write_X509(certFile.get(), cert.get()))
        throw std::runtime_error("cannot write " + certPath);
}

}  // namespace vcs
