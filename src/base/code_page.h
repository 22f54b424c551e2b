// IBM PC code pages 437 and 850 against Latin-1: the character sets of
// DOS-era DBF tables (code-page marks 0x01 and 0x02) and of Lotus 1-2-3
// release 1A sheets. Bytes below 0x80 are ASCII in all three.
#pragma once

#include <array>
#include <cstdint>

namespace kex {

enum class CodePage { kCp437, kCp850 };

// The Latin-1 byte of each code-page byte 0x80-0xFF (index byte - 0x80);
// '?' where Latin-1 has no such character.
const std::array<std::uint8_t, 128>& latin1OfCodePage(CodePage page);

// The code-page byte of every Latin-1 byte (bytes below 0x80 map to
// themselves); '?' where the code page has no such character.
const std::array<std::uint8_t, 256>& codePageOfLatin1(CodePage page);

}  // namespace kex
