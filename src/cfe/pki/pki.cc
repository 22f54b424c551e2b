/*
 * Wraps OpenSSL 3 in functions that take and return strings, paths and owning pointers. Files are
 * parsed into certificates and keys; a private key can then be parked in a process-wide table and
 * named by a handle string, which later calls turn back into a borrowed pointer for signing or for
 * reading its public half. The functions share that table and one error text: fail() moves
 * OpenSSL's queued reason into the text, lastError() copies it out, and a later success does not
 * clear it, so it means something only after a call has reported failure.
 */
#include "cfe/pki/pki.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include <charconv>
#include <cstdio>
#include <map>

#include "base/latin1.h"
#include "files/files.h"

namespace kex::cfe {
namespace {

// One text for the whole process, built at first use. fail() writes it, and so does tripleDesCbc()
// directly when it refuses its arguments.
std::string& lastErrorSlot() {
  static std::string text;
  return text;
}

// Records a failure: our own words, then OpenSSL's reason when it has one.
void fail(std::string what) {
  // The newest queued error is read without being removed. The clear below then empties the whole
  // queue, so a reason from this failure cannot be attached to a later one.
  if (const unsigned long code = ERR_peek_last_error(); code != 0) {
    what += ": " + errorText(code);
  }
  ERR_clear_error();
  if (what.size() > 511) what.resize(511);
  lastErrorSlot() = std::move(what);
}

struct BioFree {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using BioPtr = std::unique_ptr<BIO, BioFree>;

struct CtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

BioPtr openFile(const std::filesystem::path& file) {
  BioPtr bio(BIO_new_file(file.c_str(), "rb"));
  if (!bio) fail("cannot open " + file.string());
  return bio;
}

// The private keys held for their key strings, wiped when released
// (EVP_PKEY_free clears RSA key material), each with its signing context
// made once: OpenSSL 3 looks up the algorithm's implementation at every new
// context, which costs a tenth of an RSA-2048 signature.
struct HeldKey {
  PkeyPtr key;
  // Null until the key's first signature, when contextFor() fills it. Members are destroyed in
  // reverse order, so the context goes before its key.
  PkeyCtxPtr sign;
};
std::map<long, HeldKey>& heldKeys() {
  static std::map<long, HeldKey> keys;
  return keys;
}

// Padding and digest can be set only after EVP_PKEY_sign_init() has chosen the operation. Naming
// SHA-1 makes EVP_PKEY_sign() expect a 20-byte digest and put the algorithm's DigestInfo prefix
// before it. On failure the result is null and OpenSSL's reason stays queued for the caller's
// fail().
PkeyCtxPtr signingContext(EVP_PKEY* key) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1) {
    return nullptr;
  }
  return ctx;
}

// The context of a held key, or a new one that `made` keeps.
EVP_PKEY_CTX* contextFor(EVP_PKEY* key, PkeyCtxPtr& made) {
  // Keys are matched by address, not by content: the same key read twice and held once is found
  // only through the held pointer. When a held key matches, `made` stays empty and the table keeps
  // ownership.
  for (auto& [id, held] : heldKeys()) {
    if (held.key.get() == key) {
      // A context that could not be made stays null, so the next signature tries again.
      if (!held.sign) held.sign = signingContext(key);
      return held.sign.get();
    }
  }
  made = signingContext(key);
  return made.get();
}
constexpr std::string_view kHandlePrefix = "KEXKEY:";

// The number of a private key's handle; 0 (no key's) for any other text.
long handleNumber(std::string_view key_string) {
  if (!key_string.starts_with(kHandlePrefix)) return 0;
  const std::string_view digits = key_string.substr(kHandlePrefix.size());
  long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The digits must run to the end of the text: "KEXKEY:12" gives 12, while "KEXKEY:12x" stops at
  // the x and gives 0, as does "KEXKEY:" alone. holdPrivateKey() numbers from 1, so looking up 0
  // finds nothing.
  return ec == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

// The loads run once, at the first call. A legacy provider that could not be loaded is remembered
// as null and not tried again.
OSSL_PROVIDER* loadLegacyProvider() {
  // The default provider must stay available beside the legacy one.
  static OSSL_PROVIDER* legacy = [] {
    OSSL_PROVIDER_load(nullptr, "default");
    return OSSL_PROVIDER_load(nullptr, "legacy");
  }();
  return legacy;
}

bool parseContainer(PKCS12* p12, const std::string& utf8_password, KeyContainer& out) {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  // PKCS12_parse() hands both objects to the caller, so `out` takes them whatever the result. A
  // container without a private key counts as a failure; one without a matching certificate passes
  // and leaves out.cert null.
  const bool ok = PKCS12_parse(p12, utf8_password.c_str(), &key, &cert, nullptr) == 1;
  out.key.reset(key);
  out.cert.reset(cert);
  return ok && out.key;
}

}  // namespace

std::string lastError() { return lastErrorSlot(); }

std::string errorText(unsigned long code) {
  char buffer[128];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

std::string base64FromBytes(std::string_view bytes) {
  // Every started group of 3 bytes takes 4 characters, and EVP_EncodeBlock() also writes a closing
  // NUL, hence the extra byte. For 5 bytes: 4 * (7 / 3) + 1 = 9 allocated, 8 returned and kept.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string bytesFromBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') clean += c;
  }
  // Checked after line breaks and blanks are dropped, so Base64 folded into lines is accepted.
  // Unpadded text whose length is not a multiple of 4 is refused.
  if (clean.size() % 4 != 0) return {};
  std::string out(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()),
                                static_cast<int>(clean.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts the padding as zero bytes.
  std::size_t size = static_cast<std::size_t>(n);
  // "TWE=" decodes to 3 bytes, the last one standing for the padding; one '=' is found at the end,
  // so size drops to 2 and "Ma" remains.
  for (std::size_t i = clean.size(); i > 0 && clean[i - 1] == '=' && size > 0; --i) --size;
  out.resize(size);
  return out;
}

std::string hexFromBytes(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Taken as unsigned, because a signed char holding 0xAB would be negative and its shift would
  // index before the table.
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string bytesFromHex(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 2);
  // The bound i + 1 leaves out an odd last digit: "4A6" yields the single byte 0x4A.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = digit(text[i]);
    const int lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string sha1(std::string_view bytes) {
  // The one-shot SHA1(): EVP_Digest looks the algorithm up under a lock at
  // every call, which shows when every CFE of an envelope is digested.
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), SHA_DIGEST_LENGTH);
}

X509Ptr readCertificate(const std::filesystem::path& file) {
  BioPtr bio = openFile(file);
  if (!bio) return nullptr;
  X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) {
    // PEM is tried first, and its failure is only a sign that the file may be DER. Its errors are
    // dropped and the BIO goes back to the start, since the PEM reader has already consumed the
    // file.
    ERR_clear_error();
    BIO_reset(bio.get());
    cert.reset(d2i_X509_bio(bio.get(), nullptr));
  }
  if (!cert) fail("cannot read the certificate " + file.string());
  return cert;
}

std::string certificateBase64(const X509* cert) {
  unsigned char* der = nullptr;
  // With a null pointer passed in, i2d_X509() allocates the buffer itself; the caller must release
  // it with OPENSSL_free(), here once the Base64 copy exists.
  const int n = i2d_X509(cert, &der);
  if (n <= 0) return {};
  std::string out = base64FromBytes({reinterpret_cast<char*>(der), static_cast<std::size_t>(n)});
  OPENSSL_free(der);
  return out;
}

std::string serialDecimal(const X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  if (!bn) return {};
  char* text = BN_bn2dec(bn);
  // The digits are copied before OpenSSL's buffer is freed; a failed conversion gives an empty
  // text.
  std::string out = text ? text : "";
  OPENSSL_free(text);
  BN_free(bn);
  return out;
}

std::string nameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // RFC 2253 order and escaping, with ", " between the parts, and the
  // characters beyond ASCII written as UTF-8 rather than escaped.
  const unsigned long flags =
      (XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC;
  X509_NAME_print_ex(bio.get(), name, 0, flags);
  return bioText(bio.get());
}

std::string timeText(const ASN1_TIME* time) {
  struct tm t {};
  if (!time || ASN1_TIME_to_tm(time, &t) != 1) return {};
  char buffer[80];
  // struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 2 print as
  // 2024-03.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

std::optional<KeyContainer> readKeyContainer(const std::filesystem::path& file,
                                             std::string_view latin1_password) {
  BioPtr bio = openFile(file);
  if (!bio) return std::nullopt;
  struct P12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
  };
  std::unique_ptr<PKCS12, P12Free> p12(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!p12) {
    fail("cannot read the key container " + file.string());
    return std::nullopt;
  }
  std::string password = latin1ToUtf8(latin1_password);
  KeyContainer out;
  bool ok = parseContainer(p12.get(), password, out);
  // Any first failure leads here, a wrong password included, because the cause is not examined.
  // The legacy provider is therefore loaded only when a container did not open without it.
  // Clearing the queue makes the final message carry the second attempt's reason.
  if (!ok && loadLegacyProvider()) {
    ERR_clear_error();
    ok = parseContainer(p12.get(), password, out);
  }
  // Wipes the converted copy on success and failure alike, ahead of both returns; the caller's own
  // Latin-1 text is not touched.
  OPENSSL_cleanse(password.data(), password.size());
  if (!ok) {
    fail("cannot open the key container " + file.string());
    return std::nullopt;
  }
  return out;
}

PkeyPtr readPrivateKeyFile(const std::filesystem::path& file,
                           std::optional<std::string_view> latin1_password) {
  BioPtr bio = openFile(file);
  if (!bio) return nullptr;
  // With no callback given, PEM_read_bio_PrivateKey() takes its last argument as a NUL-terminated
  // passphrase. data() is non-null even for an empty string, whereas a null pointer would bring up
  // the terminal prompt.
  std::string password = latin1_password ? latin1ToUtf8(*latin1_password) : std::string();
  // Without a password an encrypted key must fail rather than ask on the
  // terminal: the empty passphrase is given.
  PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, password.data()));
  if (!key) {
    ERR_clear_error();
    BIO_reset(bio.get());
    key.reset(d2i_PrivateKey_bio(bio.get(), nullptr));
  }
  OPENSSL_cleanse(password.data(), password.size());
  if (!key) fail("cannot read the private key " + file.string());
  return key;
}

PkeyPtr readPublicKeyFile(const std::filesystem::path& file) {
  BioPtr bio = openFile(file);
  if (!bio) return nullptr;
  PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) {
    // As for certificates, the second format is read from the first byte and with an empty error
    // queue.
    ERR_clear_error();
    BIO_reset(bio.get());
    key.reset(d2i_PUBKEY_bio(bio.get(), nullptr));
  }
  if (!key) fail("cannot read the public key " + file.string());
  return key;
}

std::string holdPrivateKey(PkeyPtr key) {
  static long next = 0;
  if (!key) return {};
  // The counter only goes up, even after releases, so the string of a released key cannot come to
  // name another key. The signing context is left for the first signature to make.
  heldKeys()[++next] = HeldKey{std::move(key), nullptr};
  return std::string(kHandlePrefix) + std::to_string(next);
}

// The pointer is borrowed from the table: the caller must not free it, nor use it after the key
// has been released.
EVP_PKEY* heldPrivateKey(std::string_view key_string) {
  const auto it = heldKeys().find(handleNumber(key_string));
  return it == heldKeys().end() ? nullptr : it->second.key.get();
}

// Erasing the entry frees the signing context along with the key. An unknown or already released
// handle changes nothing.
void releasePrivateKey(std::string_view key_string) { heldKeys().erase(handleNumber(key_string)); }

void releaseAllPrivateKeys() { heldKeys().clear(); }

std::string publicKeyString(EVP_PKEY* key) {
  if (!key) return {};
  BioPtr bio(BIO_new(BIO_s_mem()));
  // Only the public half is written, so a held private key may be passed to obtain its public
  // string.
  if (PEM_write_bio_PUBKEY(bio.get(), key) != 1) {
    fail("cannot write the public key");
    return {};
  }
  return bioText(bio.get());
}

PkeyPtr publicKeyFromString(std::string_view key_string) {
  // The BIO reads the caller's characters in place without copying them, which is enough because
  // the key is parsed before this function returns.
  BioPtr bio(BIO_new_mem_buf(key_string.data(), static_cast<int>(key_string.size())));
  PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) fail("not a public key");
  return key;
}

// A 2048-bit RSA key gives 256.
int keySize(EVP_PKEY* key) { return key ? EVP_PKEY_get_size(key) : 0; }

std::string signSha1(EVP_PKEY* key, std::string_view message) {
  if (!key) return {};
  const std::string digest = sha1(message);
  // Owns the context of a key that is not held, and must live until the signing call below is
  // done; for a held key it stays null.
  PkeyCtxPtr made;
  EVP_PKEY_CTX* ctx = contextFor(key, made);
  const auto* in = reinterpret_cast<const unsigned char*>(digest.data());
  // On the way in, n is the room in `out`, the largest signature the key can make; EVP_PKEY_sign()
  // sets it to the length written, and the text is cut to that.
  std::size_t n = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  std::string out(n, '\0');
  if (!ctx || EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, in,
                            digest.size()) != 1) {
    fail("cannot sign");
    return {};
  }
  out.resize(n);
  return out;
}

std::string encryptPkcs1(EVP_PKEY* key, std::string_view data) {
  if (!key) return {};
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
  std::size_t n = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  // The call with a null output only asks how much room is needed; the second call encrypts. The
  // padding takes at least 11 bytes, so a 2048-bit key accepts at most 256 - 11 = 245 bytes of
  // data. The padding is random, so equal data gives different results.
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &n, in, data.size()) != 1) {
    fail("cannot encrypt");
    return {};
  }
  std::string out(n, '\0');
  if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, in,
                       data.size()) != 1) {
    fail("cannot encrypt");
    return {};
  }
  out.resize(n);
  return out;
}

std::string tripleDesCbc(std::string_view key24, std::string_view iv8, std::string_view data) {
  if (key24.size() != 24 || iv8.size() != 8 || data.size() % 8 != 0) {
    // Written directly rather than through fail(), as no OpenSSL call has been made whose reason
    // could be added.
    lastErrorSlot() = "triple DES needs a 24-byte key, an 8-byte IV and whole blocks";
    return {};
  }
  struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  // EVP_EncryptUpdate() may ask for up to a block more room than its input. With padding off and
  // whole blocks the output is as long as the data: 16 bytes in give n = 16 and tail = 0.
  std::string out(data.size() + 8, '\0');
  int n = 0;
  int tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                         reinterpret_cast<const unsigned char*>(key24.data()),
                         reinterpret_cast<const unsigned char*>(iv8.data())) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), o + n, &tail) != 1) {
    fail("cannot encrypt with triple DES");
    return {};
  }
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

bool writeDer(const X509* cert, const std::filesystem::path& file) {
  unsigned char* der = nullptr;
  const int n = i2d_X509(cert, &der);
  if (n <= 0) {
    fail("cannot encode the certificate");
    return false;
  }
  const bool ok =
      util::writeFileBytes(file, {reinterpret_cast<char*>(der), static_cast<std::size_t>(n)});
  // Freed before the result is looked at, so both outcomes release the buffer.
  OPENSSL_free(der);
  if (!ok) fail("cannot write " + file.string());
  return ok;
}

bool derFileToPem(const std::filesystem::path& der, const std::filesystem::path& pem) {
  BioPtr in = openFile(der);
  if (!in) return false;
  // Only DER is tried here, unlike in readCertificate(): a file that is already PEM is refused.
  X509Ptr cert(d2i_X509_bio(in.get(), nullptr));
  if (!cert) {
    fail("not a DER certificate: " + der.string());
    return false;
  }
  BioPtr out(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(out.get(), cert.get());  // 64-character Base64 lines
  const bool ok = util::writeFileBytes(pem, bioText(out.get()));
  if (!ok) fail("cannot write " + pem.string());
  return ok;
}

std::string rsaKeyValueXml(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  if (!key || EVP_PKEY_get_bn_param(key, "n", &n) != 1 ||
      EVP_PKEY_get_bn_param(key, "e", &e) != 1) {
    // If the modulus was read but the exponent was not, n is already allocated and must be freed;
    // BN_free() ignores null in the other cases.
    BN_free(n);
    fail("not an RSA key");
    return {};
  }
  const auto b64 = [](const BIGNUM* bn) {
    // BN_bn2bin() writes big-endian bytes without leading zeros, so the buffer is exactly
    // BN_num_bytes() long. The exponent 65537 becomes 01 00 01, in Base64 "AQAB".
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    return base64FromBytes(bytes);
  };
  std::string out = "<RSAKeyValue><Modulus>" + b64(n) + "</Modulus><Exponent>" + b64(e) +
                    "</Exponent></RSAKeyValue>";
  BN_free(n);
  BN_free(e);
  return out;
}

}  // namespace kex::cfe
