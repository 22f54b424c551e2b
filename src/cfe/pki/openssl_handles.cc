#include "cfe/pki/openssl_handles.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "cfe/pki/crypto_error.h"

namespace kex::cfe {

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

BioPtr openFile(const std::filesystem::path& file) {
  BioPtr bio(BIO_new_file(file.c_str(), "rb"));
  if (!bio) recordFailure("cannot open " + file.string());
  return bio;
}

void releaseBeforeOpenSslExit(void (*release)()) {
  OPENSSL_init_crypto(0, nullptr);
  std::atexit(release);
}

}  // namespace kex::cfe
