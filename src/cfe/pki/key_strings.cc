/*
 * Gives keys a text form and finds them again. A private key moves into a process-wide table and
 * is known outside by a numbered handle, while a public key is written out in full as PEM or as an
 * XML key value. Pointers handed out for held keys are borrowed from the table and end with the
 * key's release. The table itself is never destroyed, only emptied, by a function registered to
 * run before OpenSSL's own clean-up.
 */
#include "cfe/pki/key_strings.h"

#include <openssl/bn.h>
#include <openssl/pem.h>

#include <charconv>
#include <map>
#include <utility>

#include "base/latin1.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/crypto_error.h"
#include "platform/core_dumps.h"

namespace kex::cfe {
namespace {

using namespace kex::literals;

// The private keys held for their key strings, wiped when released
// (EVP_PKEY_free clears RSA key material), each with the signing context
// its signatures made.
struct HeldKey {
  PkeyPtr key;
  // Empty until a signature fills it. It is declared after the key so that it is destroyed before
  // it.
  PkeyCtxPtr sign;
};
// Never destroyed: a static's destructor would run after OpenSSL's exit
// clean-up; the keys are released at exit ahead of it instead.
std::map<long, HeldKey>& heldKeys() {
  static auto* const keys = [] {
    releaseBeforeOpenSslExit(releaseAllPrivateKeys);
    return new std::map<long, HeldKey>;
  }();
  return *keys;
}

constexpr std::string_view kHandlePrefix = "KEXKEY:";

// The number of a private key's handle; 0 (no key's) for any other text.
long handleNumber(std::string_view key_string) {
  if (!key_string.starts_with(kHandlePrefix)) return 0;
  const std::string_view digits = key_string.substr(kHandlePrefix.size());
  long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole rest must be a number: "KEXKEY:12" gives 12, while "KEXKEY:12x" and "KEXKEY:" give
  // 0.
  return ec == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

}  // namespace

std::string holdPrivateKey(PkeyPtr key) {
  static long next = 0;
  if (!key) return {};
  platform::keepSecretsOutOfCoreDumps();
  // Numbers start at 1 and are not reused, so 0 matches no entry and a released handle cannot come
  // to mean another key.
  heldKeys()[++next] = HeldKey{std::move(key), nullptr};
  return std::string(kHandlePrefix) + std::to_string(next);
}

EVP_PKEY* heldPrivateKey(std::string_view key_string) {
  const auto it = heldKeys().find(handleNumber(key_string));
  return it == heldKeys().end() ? nullptr : it->second.key.get();
}

// An unknown or malformed handle erases nothing, so releasing the same key twice does no harm.
void releasePrivateKey(std::string_view key_string) { heldKeys().erase(handleNumber(key_string)); }

void releaseAllPrivateKeys() { heldKeys().clear(); }

PkeyCtxPtr* signingContextSlot(EVP_PKEY* key) {
  for (auto& [id, held] : heldKeys()) {
    // Keys are matched by address, not by content: a second copy of the same key has no slot. The
    // address returned stays valid while other keys come and go, because map entries do not move.
    if (held.key.get() == key) return &held.sign;
  }
  return nullptr;
}

Result<std::string> publicKeyString(EVP_PKEY* key) {
  if (!key) return recorded(Status(FailureKind::kNotFound, "No hay clave"));
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_PUBKEY(bio.get(), key) != 1) {
    return pkiFailure(FailureKind::kInvalid,
                      std::string("No se pudo escribir la clave pública"_l1));
  }
  return bioText(bio.get());
}

Result<PkeyPtr> publicKeyFromString(std::string_view key_string) {
  // The BIO reads the caller's text in place without copying it, so the text must outlive the
  // parsing.
  BioPtr bio(BIO_new_mem_buf(key_string.data(), static_cast<int>(key_string.size())));
  PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return pkiFailure(FailureKind::kInvalid, std::string("No es una clave pública PEM"_l1));
  return key;
}

Result<std::string> rsaKeyValueXml(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  BIGNUM* e = nullptr;
  if (!key || EVP_PKEY_get_bn_param(key, "n", &n) != 1 ||
      EVP_PKEY_get_bn_param(key, "e", &e) != 1) {
    // The modulus may have been read before the exponent failed, so it is freed here; BN_free
    // accepts null.
    BN_free(n);
    return pkiFailure(FailureKind::kInvalid, "No es una clave RSA");
  }
  const auto b64 = [](const BIGNUM* bn) {
    // The size is the least number of bytes, so no leading zeros are written: the exponent 65537
    // is the bytes 01 00 01 and gives "AQAB".
    std::string bytes(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    return base64FromBytes(bytes);
  };
  std::string out = "<RSAKeyValue><Modulus>" + b64(n) + "</Modulus><Exponent>" + b64(e) +
                    "</Exponent></RSAKeyValue>";
  // EVP_PKEY_get_bn_param allocated both numbers for this function, which must free them.
  BN_free(n);
  BN_free(e);
  return out;
}

}  // namespace kex::cfe
