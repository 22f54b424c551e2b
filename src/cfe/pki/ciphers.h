// The cryptographic operations of electronic invoicing: the RSA PKCS#1 v1.5
// signature of XML signatures, the RSA encryption that wraps the fiscal
// data's key for the authority, and the triple-DES cipher of the fiscal
// data. A failure, without a key among them, is recorded for lastError()
// (crypto_error.h) too.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "cfe/pki/openssl_handles.h"

namespace kex::cfe {

// The size of a key in bytes (its modulus for RSA); 0 for none.
int keySize(EVP_PKEY* key);

// RSA PKCS#1 v1.5 signature of the SHA-1 digest of the message: the digest
// put in a signature block as long as the key, raised by the private
// operation.
[[nodiscard]] Result<std::string> signSha1(EVP_PKEY* key, std::string_view message);
// RSA PKCS#1 v1.5 encryption block of the data under a public key.
[[nodiscard]] Result<std::string> encryptPkcs1(EVP_PKEY* key, std::string_view data);
// Triple DES (three keys) in CBC mode without padding: the data must be a
// multiple of 8 bytes long.
[[nodiscard]] Result<std::string> tripleDesCbc(std::string_view key24, std::string_view iv8,
                                               std::string_view data);

}  // namespace kex::cfe
