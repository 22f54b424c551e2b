/*
 * Reads keys from files into owning handles, trying one format or provider and then a second
 * before giving up. Each reader opens the file, parses it and, on failure, clears the first
 * attempt's errors before the next, so that pkiFailure records the reason of the last attempt. The
 * two readers that handle private keys turn core dumps off before they copy the password and wipe
 * that copy on success and failure alike. The legacy provider is loaded at the first container
 * that needs it and stays loaded for the process.
 */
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
#include "platform/file_io.h"

namespace kex::cfe {
namespace {

using namespace kex::literals;

OSSL_PROVIDER* loadLegacyProvider() {
  // The default provider must stay available beside the legacy one.
  static OSSL_PROVIDER* legacy = [] {
    // Loading a provider by hand stops OpenSSL from loading the default one by itself, so it is
    // loaded explicitly too. The static runs this once, and a failed load is remembered as null.
    OSSL_PROVIDER_load(nullptr, "default");
    return OSSL_PROVIDER_load(nullptr, "legacy");
  }();
  return legacy;
}

bool parseContainer(PKCS12* p12, const std::string& utf8_password, KeyContainer& out) {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  const bool ok = PKCS12_parse(p12, utf8_password.c_str(), &key, &cert, nullptr) == 1;
  // Both pointers get an owner before the result is looked at, which also frees anything left from
  // an earlier attempt.
  out.key.reset(key);
  out.cert.reset(cert);
  return ok && out.key;
}

}  // namespace

Result<KeyContainer> readKeyContainer(const std::filesystem::path& file,
                                      std::string_view latin1_password) {
  Result<BioPtr> bio = openFile(file);
  if (!bio) return bio.status();
  struct P12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
  };
  std::unique_ptr<PKCS12, P12Free> p12(d2i_PKCS12_bio(bio->get(), nullptr));
  if (!p12) {
    return pkiFailure(FailureKind::kInvalid,
                      "No es un contenedor de claves PKCS#12: " + platform::displayName(file));
  }
  // The password, and the key once read, are in this process's memory.
  platform::keepSecretsOutOfCoreDumps();
  std::string password = latin1ToUtf8(latin1_password);
  KeyContainer out;
  bool ok = parseContainer(p12.get(), password, out);
  // A first failure may mean an old algorithm or a wrong password, so a wrong password is tried
  // twice when the legacy provider loads.
  if (!ok && loadLegacyProvider()) {
    ERR_clear_error();
    ok = parseContainer(p12.get(), password, out);
  }
  OPENSSL_cleanse(password.data(), password.size());
  if (!ok) {
    // A wrong password shows as a failed integrity check (the MAC).
    return pkiFailure(FailureKind::kSecurity,
                      "No se pudo abrir el contenedor de claves " + platform::displayName(file));
  }
  return out;
}

Result<PkeyPtr> readPrivateKeyFile(const std::filesystem::path& file,
                                   std::optional<std::string_view> latin1_password) {
  Result<BioPtr> opened = openFile(file);
  if (!opened) return opened.status();
  BIO* bio = opened->get();
  platform::keepSecretsOutOfCoreDumps();
  std::string password = latin1_password ? latin1ToUtf8(*latin1_password) : std::string();
  // Without a password an encrypted key must fail rather than ask on the
  // terminal: the empty passphrase is given.
  PkeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, password.data()));
  if (!key) {
    ERR_clear_error();
    // The PEM attempt has consumed the input; without going back to the start, the DER parser
    // would find nothing to read.
    BIO_reset(bio);
    key.reset(d2i_PrivateKey_bio(bio, nullptr));
  }
  // Wiped only after both attempts and before the result is tested, so the failing return is
  // covered too.
  OPENSSL_cleanse(password.data(), password.size());
  if (!key) {
    return pkiFailure(FailureKind::kSecurity,
                      "No se pudo leer la clave privada " + platform::displayName(file));
  }
  return key;
}

Result<PkeyPtr> readPublicKeyFile(const std::filesystem::path& file) {
  Result<BioPtr> opened = openFile(file);
  if (!opened) return opened.status();
  BIO* bio = opened->get();
  PkeyPtr key(PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr));
  // The same fallback as for private keys: PEM first, then DER from the start of the file.
  if (!key) {
    ERR_clear_error();
    BIO_reset(bio);
    key.reset(d2i_PUBKEY_bio(bio, nullptr));
  }
  if (!key) {
    return pkiFailure(FailureKind::kInvalid, std::string("No se pudo leer la clave pública "_l1) +
                                                 platform::displayName(file));
  }
  return key;
}

}  // namespace kex::cfe
