// Owners of OpenSSL's objects (certificates, keys, key contexts, BIOs), so
// that every way out of a function frees what it made, and the two BIO
// helpers the certificate and key readers share.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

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
// A file opened for reading; none, with the failure recorded, when it
// cannot be opened.
BioPtr openFile(const std::filesystem::path& file);

}  // namespace kex::cfe
