/*
 * Signs, wraps and enciphers byte strings through OpenSSL's EVP layer, giving back either the
 * resulting bytes or a failure. A signature goes from the digest to contextFor, which takes the
 * context kept with a held key or has signingContext build one, and then to EVP_PKEY_sign. The two
 * encryption functions build a context for each call and keep nothing between calls.
 */
#include "cfe/pki/ciphers.h"

#include <openssl/rsa.h>

#include <memory>

#include "cfe/pki/crypto_error.h"
#include "cfe/pki/digest.h"
#include "cfe/pki/key_strings.h"

namespace kex::cfe {
namespace {

// Null when a step fails, so a context handed out is ready to sign. Naming SHA-1 here puts its
// identifier in the signature block; it hashes nothing, so the caller passes the finished 20-byte
// digest.
PkeyCtxPtr signingContext(EVP_PKEY* key) {
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1) {
    return nullptr;
  }
  return ctx;
}

// The signing context a held key keeps, made at its first signature, or a
// new one that `made` keeps for a key that is not held.
EVP_PKEY_CTX* contextFor(EVP_PKEY* key, PkeyCtxPtr& made) {
  if (PkeyCtxPtr* kept = signingContextSlot(key)) {
    // A failed build leaves the slot null, so the next signature with this key tries again.
    if (!*kept) *kept = signingContext(key);
    return kept->get();
  }
  // The caller's `made` owns this context and must outlive the pointer returned.
  made = signingContext(key);
  return made.get();
}

}  // namespace

int keySize(EVP_PKEY* key) { return key ? EVP_PKEY_get_size(key) : 0; }

Result<std::string> signSha1(EVP_PKEY* key, std::string_view message) {
  if (!key) return recorded(Status(FailureKind::kNotFound, "No hay clave privada para firmar"));
  const std::string digest = sha1(message);
  PkeyCtxPtr made;
  EVP_PKEY_CTX* ctx = contextFor(key, made);
  const auto* in = reinterpret_cast<const unsigned char*>(digest.data());
  // In: the room in the buffer; out: the bytes written. A 2048-bit RSA key gives 256.
  std::size_t n = static_cast<std::size_t>(EVP_PKEY_get_size(key));
  std::string out(n, '\0');
  if (!ctx || EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, in,
                            digest.size()) != 1) {
    return pkiFailure(FailureKind::kInvalid, "No se pudo firmar con la clave privada");
  }
  out.resize(n);
  return out;
}

Result<std::string> encryptPkcs1(EVP_PKEY* key, std::string_view data) {
  if (!key) return recorded(Status(FailureKind::kNotFound, "No hay clave para cifrar"));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key, nullptr));
  std::size_t n = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  // The null output makes the last call only report the size needed, in n.
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), nullptr, &n, in, data.size()) != 1) {
    return pkiFailure(FailureKind::kInvalid, "No se pudo cifrar con la clave RSA");
  }
  std::string out(n, '\0');
  // The padding takes at least 11 bytes, so a 256-byte key holds at most 245 bytes of data; longer
  // data fails here.
  if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n, in,
                       data.size()) != 1) {
    return pkiFailure(FailureKind::kInvalid, "No se pudo cifrar con la clave RSA");
  }
  out.resize(n);
  return out;
}

Result<std::string> tripleDesCbc(std::string_view key24, std::string_view iv8,
                                 std::string_view data) {
  // OpenSSL gets key and vector as bare pointers and would read past short ones. With padding off,
  // a partial last block would fail in EVP_EncryptFinal_ex.
  if (key24.size() != 24 || iv8.size() != 8 || data.size() % 8 != 0) {
    return recorded(Status(FailureKind::kInvalid,
                           "El cifrado triple DES necesita una clave de 24 bytes, un vector de "
                           "8 y bloques enteros de 8"));
  }
  struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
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
    return pkiFailure(FailureKind::kInvalid, "No se pudo cifrar con triple DES");
  }
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

}  // namespace kex::cfe
