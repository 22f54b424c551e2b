// Owners of OpenSSL's objects (certificates, keys, key contexts, BIOs), so
// that every way out of a function frees what it made, the two BIO helpers
// the certificate and key readers share, and the release at exit of what
// this process holds for its whole life.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/status.h"

namespace kex::cfe {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The bytes written to a memory BIO so far.
std::string bioText(BIO* bio);
// A file opened for reading; the failure, recorded, when it cannot be
// opened.
[[nodiscard]] Result<BioPtr> openFile(const std::filesystem::path& file);

// Runs `release` at exit ahead of OpenSSL's own clean-up, for an object
// that holds OpenSSL's resources until the process ends (the current
// certificate, the held private keys): freed after that clean-up, a key
// takes a lock OpenSSL has already freed, and the process aborts or waits
// for ever instead of exiting with its status. Exit handlers run in the
// reverse order of their registration; OpenSSL registers its clean-up when
// it is first initialised, so initialising it here, before `release` is
// registered, puts `release` first.
void releaseBeforeOpenSslExit(void (*release)());

}  // namespace kex::cfe
