// The texts of failed file operations, for every layer that reaches files
// through here: the suite's users read Spanish. Texts are Latin-1; file
// names come as paths and are turned into Latin-1 here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kex::platform::msg {

// The system's reason for a failed call (errno), in Spanish.
std::string systemError(int error);

// `what` is the action: "abrir", "leer", "escribir", "vaciar",
// "reemplazar", "listar", "renombrar", "crear un archivo temporal para".
std::string fileMissing(const std::filesystem::path& file);
std::string accessDenied(const std::filesystem::path& file);
std::string fileInUse(const std::filesystem::path& file);
std::string cannot(std::string_view what, const std::filesystem::path& file, int error);
// A device, a pipe or a socket where a whole file was to be read.
std::string notAFile(const std::filesystem::path& file);
// Two entries of one folder that match a name but for letter case.
std::string ambiguousName(const std::filesystem::path& name, const std::filesystem::path& a,
                          const std::filesystem::path& b);

}  // namespace kex::platform::msg
