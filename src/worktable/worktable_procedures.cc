// The work-table and export procedures, registered for kex by name.
#include <cmath>

#include "base/error.h"
#include "runtime/registry.h"
#include "util/value_grid.h"
#include "worktable/export.h"
#include "worktable/work_session.h"

namespace {

using kex::Args;
using kex::Value;
using kex::worktable::WorkSession;

WorkSession& session() { return WorkSession::global(); }

// A text argument; one left out is the empty text.
std::string textArg(const Args& args, std::size_t i) { return args[i].text(); }

// A name argument must be a text.
std::string nameArg(const Args& args, std::size_t i) {
  if (!args[i].isText()) throw kex::Error(kex::ErrorKind::kArgument, "Data type mismatch");
  return args[i].text();
}

int intArg(const Args& args, std::size_t i) {
  return static_cast<int>(std::lround(args[i].number()));
}

// The column arguments of xnewatt and xaddatt: name, type, width, decimals
// (not given when it is no number), operation, freeze flag.
template <class F>
Value declare(const Args& args, F&& f) {
  std::optional<int> decimals;
  if (args[3].isNumber()) decimals = intArg(args, 3);
  f(nameArg(args, 0), nameArg(args, 1), intArg(args, 2), decimals, textArg(args, 4),
    !args[5].empty());
  return Value(true);
}

}  // namespace

KEX_PROCEDURE(xbegin) {
  session().begin(args[0], args[1]);
  return Value(true);
}

KEX_PROCEDURE(xheader) {
  session().setHeader(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xtitle) {
  session().setTitle(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xcomment) {
  session().setComment(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xcommentOnCell) {
  session().setCellComment(textArg(args, 0), intArg(args, 1), intArg(args, 2));
  return Value(true);
}

KEX_PROCEDURE(xfoot) {
  session().setFooter(textArg(args, 0));
  return Value(true);
}

KEX_PROCEDURE(xnewatt) {
  return declare(args, [](auto&&... a) { session().newAttribute(a...); });
}

KEX_PROCEDURE(xaddatt) {
  return declare(args, [](auto&&... a) { session().addAttribute(a...); });
}

KEX_PROCEDURE(xend) {
  session().end();
  return Value(true);
}

KEX_PROCEDURE(xindexon) {
  session().indexOn(nameArg(args, 0), args[1].isNumber() && args[1].number() != 0);
  return Value(true);
}

KEX_PROCEDURE(xseek) { return Value(session().seek(args[0])); }

KEX_PROCEDURE(xgoTop) {
  session().goTop();
  return Value(true);
}

KEX_PROCEDURE(xskip) {
  session().skip();
  return Value(true);
}

KEX_PROCEDURE(xeof) { return Value(session().eof()); }

KEX_PROCEDURE(xappe) {
  session().append();
  return Value(true);
}

KEX_PROCEDURE(xvalue) { return session().value(nameArg(args, 0)); }

KEX_PROCEDURE(xreplace) {
  session().replace(nameArg(args, 0), args[1]);
  return Value(true);
}

KEX_PROCEDURE(xaddrepl) {
  session().addReplace(nameArg(args, 0), args[1]);
  return Value(true);
}

KEX_PROCEDURE(xDBFtoCursor) {
  if (!args[0].isText() || args[0].empty()) return Value(false);
  std::filesystem::path file;
  try {
    file = kex::worktable::exportPath(args[0].text(), "dbf");
  } catch (const std::exception&) {
    return Value(false);
  }
  return Value(session().loadTable(file, textArg(args, 1), !args[2].empty()));
}

KEX_PROCEDURE(findAtt) { return Value(session().findAttribute(textArg(args, 0))); }

KEX_PROCEDURE(assertAtt) {
  return Value(session().assertAttribute(textArg(args, 0), textArg(args, 1)));
}

KEX_PROCEDURE(xuse) {
  if (args[0].isText() && !args[0].empty()) {
    session().use(kex::worktable::exportPath(args[0].text(), "dbf"));
  } else {
    session().use();
  }
  return Value(true);
}

KEX_PROCEDURE(xAppendFrom) {
  auto grid = args[0].as<kex::util::GridObject>();
  if (!grid) throw kex::Error(kex::ErrorKind::kArgument, "xAppendFrom needs an array");
  session().appendFrom(*grid);
  return Value(true);
}

KEX_PROCEDURE(xSelect) { return Value(session().select()); }

KEX_PROCEDURE(xexport) {
  kex::worktable::exportWorkTable(textArg(args, 0), textArg(args, 1), textArg(args, 2));
  return Value(true);
}
