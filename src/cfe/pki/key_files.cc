#include "cfe/pki/key_files.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <memory>
#include <string>

#include "base/latin1.h"
#include "cfe/pki/crypto_error.h"
#include "platform/core_dumps.h"

namespace kex::cfe {
namespace {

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
  const bool ok = PKCS12_parse(p12, utf8_password.c_str(), &key, &cert, nullptr) == 1;
  out.key.reset(key);
  out.cert.reset(cert);
  return ok && out.key;
}

}  // namespace

std::optional<KeyContainer> readKeyContainer(const std::filesystem::path& file,
                                             std::string_view latin1_password) {
  BioPtr bio = openFile(file);
  if (!bio) return std::nullopt;
  struct P12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
  };
  std::unique_ptr<PKCS12, P12Free> p12(d2i_PKCS12_bio(bio.get(), nullptr));
  if (!p12) {
    recordFailure("cannot read the key container " + file.string());
    return std::nullopt;
  }
  // The password, and the key once read, are in this process's memory.
  platform::keepSecretsOutOfCoreDumps();
  std::string password = latin1ToUtf8(latin1_password);
  KeyContainer out;
  bool ok = parseContainer(p12.get(), password, out);
  if (!ok && loadLegacyProvider()) {
    ERR_clear_error();
    ok = parseContainer(p12.get(), password, out);
  }
  OPENSSL_cleanse(password.data(), password.size());
  if (!ok) {
    recordFailure("cannot open the key container " + file.string());
    return std::nullopt;
  }
  return out;
}

PkeyPtr readPrivateKeyFile(const std::filesystem::path& file,
                           std::optional<std::string_view> latin1_password) {
  BioPtr bio = openFile(file);
  if (!bio) return nullptr;
  platform::keepSecretsOutOfCoreDumps();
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
  if (!key) recordFailure("cannot read the private key " + file.string());
  return key;
}

PkeyPtr readPublicKeyFile(const std::filesystem::path& file) {
  BioPtr bio = openFile(file);
  if (!bio) return nullptr;
  PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) {
    ERR_clear_error();
    BIO_reset(bio.get());
    key.reset(d2i_PUBKEY_bio(bio.get(), nullptr));
  }
  if (!key) recordFailure("cannot read the public key " + file.string());
  return key;
}

}  // namespace kex::cfe
