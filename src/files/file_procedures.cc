// The file, temporary-file, directory and program-file procedures by name.
#include <string>

#include "base/error.h"
#include "files/commands.h"
#include "files/dir_listing.h"
#include "files/files.h"
#include "files/program_file.h"
#include "files/regional_settings.h"
#include "files/temp_files.h"
#include "runtime/registry.h"
#include "values/value_grid.h"

using kex::Value;
namespace util = kex::util;

KEX_PROCEDURE(WriteFileFromString, "path C, text C -> N",
              "Writes the text into the file byte for byte; the bytes written, 0 on failure.") {
  return util::WriteFileFromString(args[0].text(), args[1].text());
}

KEX_PROCEDURE(ReadStringfromFile, "path C -> C",
              "The whole file as one text; the empty text when it cannot be read.") {
  return util::ReadStringfromFile(args[0].text());
}

KEX_PROCEDURE(getTempDir, "-> C", "The temporary folder, ending in \"/\".") {
  return util::getTempDir();
}

KEX_PROCEDURE(getprogramname, "-> C", "The running program's name, lower case, no extension.") {
  return util::getprogramname();
}

KEX_PROCEDURE(getTempFile, "extension C -> C",
              "A free temporary file name of the program; the empty text when all 100 are taken.") {
  return util::getTempFile(args[0].text());
}

KEX_PROCEDURE(cleanTempFiles, "-> L", "Deletes the program's temporary files.") {
  util::cleanTempFiles();
  return Value(true);
}

KEX_PROCEDURE(copyfile, "source C, destination C -> N",
              "Copies a file over the destination; 0 on success, 1 on failure.") {
  return util::copyfile(args[0].text(), args[1].text());
}

KEX_PROCEDURE(xrename, "path C -> N",
              "Renames the file to the same name with the extension \".bak\"; 1 when done.") {
  return util::xrename(args[0].text());
}

KEX_PROCEDURE(ChkParms, "@path C -> L",
              "True for an existing \".rtf\" file; a bare file name is made absolute in place.") {
  if (!args[0].isText()) return Value(false);
  std::string name = args[0].text();
  const bool ok = util::ChkParms(name);
  args.ref(0) = Value(name);
  return Value(ok);
}

KEX_PROCEDURE(xShellOpen, "path C -> N",
              "Opens an existing file with the desktop's application for it; 1 when done.") {
  return util::xShellOpen(args[0].text());
}

KEX_PROCEDURE(xrun, "command C -> N",
              "Runs a program with its arguments (no shell) and waits; its exit status.") {
  return util::xrun(args[0].text());
}

KEX_PROCEDURE(xadir, "pattern C, array O -> N",
              "Lists the files matching * and ? into the array: name, size, date, time.") {
  auto grid = args[1].as<util::GridObject>();
  if (!grid) throw kex::Error(kex::ErrorKind::kArgument, "xadir: the second argument is no array");
  return util::xadir(args[0].text(), *grid);
}

KEX_PROCEDURE(xdir, "-> O", "A 1-by-5 array with the directory entry of the program's file.") {
  return Value(kex::ObjectRef(util::xdir()));
}

KEX_PROCEDURE(xGetVersion, "-> C", "The program's version.") { return util::xGetVersion(); }

KEX_PROCEDURE(xGetExeDate, "-> C", "Date and time of last change of the program's file.") {
  return util::xGetExeDate();
}

KEX_PROCEDURE(regionalSettings, "@decimal C, @thousands C -> L",
              "The locale's monetary decimal and thousands separators (\",\" and \".\" when it "
              "has none).") {
  const util::Separators separators = util::regionalSettings();
  args.ref(0) = Value(separators.decimal);
  args.ref(1) = Value(separators.thousands);
  return Value(true);
}
