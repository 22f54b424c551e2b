// Keys as the texts that travel between the procedures ("key strings").
//
// A public key's string is its PEM text (SubjectPublicKeyInfo). A private
// key's string is an opaque handle ("KEXKEY:" and a number) to the key held
// in this process's memory only, so that no private key material reaches a
// text a caller might print, log or store; releasePrivateKey() (and xBye,
// through releaseAllPrivateKeys()) wipes it.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "cfe/pki/openssl_handles.h"

namespace kex::cfe {

// Private keys: a handle to the key kept in memory ("" for no key). From
// the first key held on, the process dumps no core (platform/core_dumps.h).
std::string holdPrivateKey(PkeyPtr key);
// The key behind a private key string; nullptr for an unknown handle.
EVP_PKEY* heldPrivateKey(std::string_view key_string);
void releasePrivateKey(std::string_view key_string);
void releaseAllPrivateKeys();

// Where the signature of a held key keeps its signing context, made once
// and freed with the key (OpenSSL 3 looks up the algorithm's implementation
// at every new context, which costs a tenth of an RSA-2048 signature);
// nullptr when the key is not held.
PkeyCtxPtr* signingContextSlot(EVP_PKEY* key);

// Public keys: PEM text; and back.
[[nodiscard]] Result<std::string> publicKeyString(EVP_PKEY* key);
[[nodiscard]] Result<PkeyPtr> publicKeyFromString(std::string_view key_string);

// The public key of an RSA key as an XML key value
// (<RSAKeyValue><Modulus>..</Modulus><Exponent>..</Exponent></RSAKeyValue>).
[[nodiscard]] Result<std::string> rsaKeyValueXml(EVP_PKEY* key);

}  // namespace kex::cfe
