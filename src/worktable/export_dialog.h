// WExpXLS, the export dialog "Exportación a un archivo", and xgetFile, the
// file picker it uses, over the user-interface port.
//
// The dialog asks for a file name and a format. Confirming completes the
// name with the format's extension (completeFileName: "XLS" for XL5, "DAT"
// for DAT, else the code) and, when a file of that name exists, asks
// "El archivo <name> ya existe, ¿ desea sobreescribirlo ?" (Yes/No, title
// "KEX"); No stays in the dialog with the completed name in the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui.h"

namespace kex::worktable {

// The format list: XLS, XL5, WK1, WKS, TXT, DBF, DAT, and RTF after them
// when asked for.
std::vector<ui::ExportFormat> exportFormats(bool with_rtf);

// The file types of a list "description:EXT;description:EXT"; an empty list
// is the standard one (the spreadsheet, text and table formats).
std::vector<ui::FileType> fileTypes(std::string_view list);

// xgetFile: the picker "Seleccionar archivo" with the types of the list; the
// full path picked, or the empty text.
std::string pickFile(std::string_view type_list);

// WExpXLS: `file` is set to 40 blanks at once, and on confirmation to the
// completed name, with `format` set to the chosen code. A non-empty format
// on entry is chosen and fixed ("RTF" adds its entry and offers only RTF
// files in the picker). True when the user confirmed.
bool exportDialog(std::string& file, std::string& format);

}  // namespace kex::worktable
