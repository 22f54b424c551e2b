// Keys read from files: the PKCS#12 container (private key and
// certificate) the company's certificate comes in, and private and public
// key files. Passwords are Latin-1 texts; their UTF-8 copies are wiped after
// use. A process that reads a private key dumps no core from then on
// (platform/core_dumps.h). Failures are recorded for lastError()
// (crypto_error.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/status.h"
#include "cfe/pki/openssl_handles.h"

namespace kex::cfe {

// The private key (and certificate) of a PKCS#12 container. The password is
// a Latin-1 text, given to the container as UTF-8 (PKCS#12 passwords are
// BMPString characters). Containers made with the older algorithms (RC2,
// 3DES) are opened through OpenSSL's legacy provider.
struct KeyContainer {
  PkeyPtr key;
  X509Ptr cert;
};
// A container that opens but holds no key is a failure too. No reason
// names the password.
[[nodiscard]] Result<KeyContainer> readKeyContainer(const std::filesystem::path& file,
                                                    std::string_view latin1_password);

// A private key file (PEM or DER; PKCS#8 or the traditional RSA form),
// protected by the Latin-1 password, or unprotected when `password` is
// none; a public key file (PEM or DER, SubjectPublicKeyInfo).
[[nodiscard]] Result<PkeyPtr> readPrivateKeyFile(const std::filesystem::path& file,
                                                 std::optional<std::string_view> latin1_password);
[[nodiscard]] Result<PkeyPtr> readPublicKeyFile(const std::filesystem::path& file);

}  // namespace kex::cfe
