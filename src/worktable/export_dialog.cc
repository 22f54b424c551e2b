/*
 * Prepares the requests for the export dialog and the file picker and hands them to the user
 * interface, which calls back into confirm and openHelp while the dialog is up. The same format
 * code decides the entries offered, the file types of the picker and the extension that completes
 * the typed name. Nothing is exported here: the caller gets a file name and a code.
 */
#include "worktable/export_dialog.h"

#include <filesystem>

#include "base/latin1.h"
#include "platform/suite_path.h"
#include "runtime/environment.h"
#include "runtime/help.h"
#include "worktable/export_names.h"

namespace kex::worktable {
namespace {

using namespace kex::literals;

// Written in the "description:EXT;..." form that fileTypes() parses, so a description must not
// contain a semicolon.
constexpr std::string_view kStandardTypes =
    "Microsoft Excel worksheet:XLS;Lotus 1-2-3 revision 2.x spreadsheet:WK1;Lotus 1-2-3 "
    "spreadsheet:WKS;Texto delimitado por tabulaciones:TXT;DBF (dBASE):DBF";
constexpr std::string_view kRtfTypes = "Riched Text Format:RTF";
constexpr std::string_view kHelpTopic = "262693";

// XL5 is the one code whose files carry another code's extension; the others serve as their own.
std::string extensionOf(std::string_view code) {
  if (code == "XL5") return "XLS";
  return std::string(code);
}

// A name that suitePath cannot resolve, or a file system error, counts as not existing. No
// overwrite question is asked then, and exportPath() raises the error for an unresolvable name.
bool fileExists(const std::string& name) {
  const auto path = suitePath(name);
  std::error_code ec;
  return path && std::filesystem::exists(*path, ec);
}

// Confirming: the completed name, and the overwrite question when a file of
// that name exists.
ui::ExportConfirmation confirm(const std::string& typed, const std::string& code) {
  ui::ExportConfirmation c;
  // The test and the question both use the completed name, so typing "datos" for XL5 asks about
  // DATOS.XLS.
  c.name = completeFileName(typed, extensionOf(code));
  if (!fileExists(c.name)) {
    c.close = true;
    return c;
  }
  ui::MessageBox box;
  box.text = "El archivo " + c.name + std::string(" ya existe, ¿ desea sobreescribirlo ?"_l1);
  box.title = "KEX";
  box.icon = ui::Icon::kQuestion;
  box.buttons = ui::Buttons::kYesNo;
  // Any answer but Yes keeps the dialog open.
  c.close = ui::current().message(box) == ui::Answer::kYes;
  return c;
}

void openHelp() {
  // The topic object has to live until HL2 returns, so it needs a name; an unnamed temporary would
  // be gone before the call.
  HelpTopicScope topic(kHelpTopic);
  HL2(kHelpKeyCode);
}

}  // namespace

std::vector<ui::ExportFormat> exportFormats(bool with_rtf) {
  std::vector<ui::ExportFormat> formats = {
      {"XLS", "Microsoft Excel worksheet"},
      {"XL5", "Microsoft Excel version 5.0 worksheet "},
      {"WK1", "Lotus 1-2-3 revision 2.x spreadsheet "},
      {"WKS", "Lotus 1-2-3 spreadsheet"},
      {"TXT", "Texto delimitado por tabulaciones"},
      {"DBF", "DBF (dBASE)"},
      {"DAT", "Texto (DAT) sin delimitadores"},
  };
  // RTF goes last so that the positions of the other entries do not shift.
  if (with_rtf) formats.push_back({"RTF", "Riched Text Format (RTF)"});
  return formats;
}

std::vector<ui::FileType> fileTypes(std::string_view list) {
  if (trim(list).empty()) list = kStandardTypes;
  std::vector<ui::FileType> types;
  while (!list.empty()) {
    const std::size_t semi = list.find(';');
    const std::string_view entry = list.substr(0, semi);
    // The last colon separates the extension, so a description may contain colons: "Texto:
    // plano:TXT" gives "Texto: plano" and TXT. Entries without a colon or with a blank extension
    // are skipped.
    const std::size_t colon = entry.rfind(':');
    if (colon != std::string_view::npos && !trim(entry.substr(colon + 1)).empty()) {
      types.push_back(
          {std::string(trim(entry.substr(0, colon))), std::string(trim(entry.substr(colon + 1)))});
    }
    // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing away and
    // the last entry would be read for ever.
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return types;
}

std::string pickFile(std::string_view type_list) {
  ui::FilePickRequest request;
  request.types = fileTypes(type_list);
  // A dismissed picker gives the empty text, not an error.
  return ui::current().pickFile(request).value_or(std::string());
}

bool exportDialog(std::string& file, std::string& format) {
  applyEnvironment();
  // Happens before the dialog opens, so the caller's file name is lost even when the user cancels;
  // format changes only on confirmation.
  file = std::string(40, ' ');
  const std::string given(trim(format));
  ui::ExportDialogRequest request;
  request.caption = "Exportación a un archivo"_l1;
  request.program_name = "WExpXLS";
  request.formats = exportFormats(given == "RTF");
  request.picker.types = fileTypes(given == "RTF" ? kRtfTypes : "");
  if (!given.empty()) {
    request.fixed = true;
    // The list size stands for "not found". With the seven usual formats and "MSE" given, chosen
    // stays 7, which is exactly the index the entry appended below receives. The comparison
    // respects letter case.
    request.chosen = request.formats.size();
    for (std::size_t i = 0; i < request.formats.size(); ++i) {
      if (request.formats[i].code == given) request.chosen = i;
    }
    if (request.chosen == request.formats.size()) {
      // A code outside the list stays the format; it is shown as itself.
      request.formats.push_back({given, given});
    }
  }
  request.confirm = confirm;
  request.help = openHelp;
  const auto result = ui::current().exportDialog(request);
  if (!result) return false;
  file = result->file;
  format = result->code;
  return true;
}

}  // namespace kex::worktable
