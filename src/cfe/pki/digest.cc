#include "cfe/pki/digest.h"

#include <openssl/sha.h>

namespace kex::cfe {

std::string sha1(std::string_view bytes) {
  // The one-shot SHA1(): EVP_Digest looks the algorithm up under a lock at
  // every call, which shows when every CFE of an envelope is digested.
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), SHA_DIGEST_LENGTH);
}

}  // namespace kex::cfe
