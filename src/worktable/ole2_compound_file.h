// An OLE2 compound document (Microsoft Compound File Binary, version 3)
// that holds one stream: the container of Excel 5.0 workbooks.
//
// Layout written: the 512-byte header, one directory sector (root entry and
// the stream entry), the FAT sectors, for FATs beyond the header's 109
// slots the DIFAT sectors, then the stream in consecutive 512-byte sectors. A
// stream shorter than the mini-stream cutoff (4096 bytes) would have to live
// in the mini stream; it is padded with zero bytes to 4096 instead, which
// readers accept after the workbook's EOF record.
#pragma once

#include <string>
#include <string_view>

#include "worktable/output_file.h"

namespace kex::worktable {

// Writes the compound file holding `stream` under `name` (ASCII, at most 31
// characters) into out.
void writeCompoundFile(OutputFile& out, std::string_view name, std::string_view stream);

}  // namespace kex::worktable
