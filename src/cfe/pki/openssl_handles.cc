/*
 * Copies memory BIOs into strings, opens files as owned BIOs and registers exit handlers.
 */
#include "cfe/pki/openssl_handles.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <cerrno>
#include <cstdlib>

#include "cfe/pki/crypto_error.h"
#include "platform/file_messages.h"

namespace kex::cfe {

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

Result<BioPtr> openFile(const std::filesystem::path& file) {
  // Cleared so that a failed open cannot report a value left by an earlier call.
  errno = 0;
  BioPtr bio(BIO_new_file(file.c_str(), "rb"));
  if (!bio) {
    // Copied first, because later library calls may overwrite errno.
    const int error = errno;
    ERR_clear_error();  // the system's reason says it better
    return recorded(Status(FailureKind::kIo, platform::msg::cannot("abrir", file, error)));
  }
  return bio;
}

void releaseBeforeOpenSslExit(void (*release)()) {
  OPENSSL_init_crypto(0, nullptr);
  std::atexit(release);
}

}  // namespace kex::cfe
