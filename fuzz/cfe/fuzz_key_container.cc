// Any bytes as a PKCS#12 key container, opened with a password as
// FindCertificate and xmakecert open it (the older algorithms through the
// legacy provider): a container refused says why, without the password;
// one opened holds a private key, whose public half writes out as a key
// string and an XML key value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cfe/pki/key_files.h"
#include "cfe/pki/key_strings.h"
#include "cfe/pki/x509_certificate.h"

namespace {

// The password of the seed corpus' containers.
constexpr const char* kPassword = "Qw7-fz";

const std::filesystem::path& file() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("fuzz_key_container_" + std::to_string(::getpid()) + ".pfx");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(file(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  kex::Result<kex::cfe::KeyContainer> read = kex::cfe::readKeyContainer(file(), kPassword);
  if (!read) {
    const std::string& why = read.status().reason();
    if (why.empty() || why.find(kPassword) != std::string::npos) std::abort();
    return 0;
  }
  if (!read->key) std::abort();
  (void)kex::cfe::publicKeyString(read->key.get());
  (void)kex::cfe::rsaKeyValueXml(read->key.get());
  if (read->cert) (void)kex::cfe::certificateBase64(read->cert.get());
  return 0;
}
