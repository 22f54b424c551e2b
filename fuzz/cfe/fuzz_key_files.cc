// Any bytes as a key file, read as rsaReadPrivateKey,
// rsaReadPrivateKeyInfo and rsaReadPublicKey read them (PEM or DER): a file
// refused says why; a key read writes out as a key string that reads back,
// and as an XML key value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "cfe/pki/key_files.h"
#include "cfe/pki/key_strings.h"

namespace {

// The password of the seed corpus' protected keys.
constexpr const char* kPassword = "Qw7-fz";

const std::filesystem::path& file() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("fuzz_key_files_" + std::to_string(::getpid()) + ".key");
  return path;
}

void checkKey(kex::Result<kex::cfe::PkeyPtr> key) {
  if (!key) {
    const std::string& why = key.status().reason();
    if (why.empty() || why.find(kPassword) != std::string::npos) std::abort();
    return;
  }
  const kex::Result<std::string> text = kex::cfe::publicKeyString(key->get());
  if (text && !kex::cfe::publicKeyFromString(*text)) std::abort();
  (void)kex::cfe::rsaKeyValueXml(key->get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(file(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  checkKey(kex::cfe::readPrivateKeyFile(file(), std::nullopt));
  checkKey(kex::cfe::readPrivateKeyFile(file(), std::string_view(kPassword)));
  checkKey(kex::cfe::readPublicKeyFile(file()));
  return 0;
}
