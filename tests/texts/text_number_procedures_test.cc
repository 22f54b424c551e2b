// The procedures as the kex command and the suite's programs reach them:
// by name, with Value arguments and by-reference results.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/registry.h"
#include "runtime/scripted_fixture.h"
#include "support/procedure_call.h"
#include "support/scripted_ui.h"
#include "values/array.h"

namespace kex {
namespace {

using namespace kex::literals;
using test::callProcedure;
using test::ScriptedUiTest;

TEST(TextNumberProcedures, AmountsByValueAndByReference) {
  // The cents take two places padded with a blank, hence the two blanks before the 0.
  EXPECT_EQ(callProcedure("xLetra", {Value(31)}), Value("treinta y uno con  0/100."));
  EXPECT_EQ(callProcedure("XLETRA", {Value(0)}), Value("cero con  0/100."));  // any case
  // Called as a procedure, xLetter returns an empty Value and puts the text at index 1, even
  // though only one argument was passed.
  Args args({Value(2000000.50)});
  EXPECT_EQ(Registry::global().call("xLetter", args), Value());
  EXPECT_EQ(args[1], Value("dos millones, con 50/100."));
  Args upper({Value(31), Value("old")});
  Registry::global().call("xUpperLetter", upper);
  // The joining "y" stays in lower case while the number words around it are raised.
  EXPECT_EQ(upper[1], Value("TREINTA y UNO con  0/100."));
}

TEST(TextNumberProcedures, NumbersAndTexts) {
  EXPECT_EQ(callProcedure("strx", {Value(12.5), Value(10), Value(2)}), Value("12.5"));
  // Without decimals the number is rounded to a whole one, not cut.
  EXPECT_EQ(callProcedure("strx", {Value(12.75)}), Value("13"));  // width and decimals left out
  EXPECT_EQ(callProcedure("xtransform", {Value(1234.5), Value("999,999.99")}), Value("  1.234,50"));
  EXPECT_EQ(callProcedure("xEAN13B", {Value("590123412345")}), Value(7));
  // The length is given because the bytes start with a zero, which would otherwise end the string
  // at once.
  EXPECT_EQ(callProcedure("buf2dword", {Value(std::string("\0\1\0\0", 4))}), Value(256));
  EXPECT_EQ(callProcedure("xtrunc", {Value(1.15)}), Value(1.14));
  EXPECT_EQ(callProcedure("truncx", {Value("abcdefghij"), Value(8)}), Value("abcde..."));
  // A number is turned into text without blanks before the padding is added.
  EXPECT_EQ(callProcedure("xPadL", {Value(42), Value(5), Value("0")}), Value("00042"));
  EXPECT_EQ(callProcedure("xPadL", {Value("ab"), Value(4)}), Value("  ab"));
  // Tags are removed, but a blank remains after the text of each element, so neighbouring texts do
  // not run together.
  EXPECT_EQ(callProcedure("xCleanTags", {Value("<a>x</a><b>y</b>")}), Value("x y "));
  // encripta pads to ten characters, so the text comes back with five blanks behind it.
  EXPECT_EQ(callProcedure("xencripta", {callProcedure("encripta", {Value("clave")})}),
            Value("clave     "));
  EXPECT_EQ(callProcedure("nop", {Value(1)}), Value());
}

TEST(TextNumberProcedures, WordWrapIntoAnArray) {
  // A fresh list: a new one-column array.
  Args args({Value("uno dos tres"), Value(7)});
  EXPECT_EQ(Registry::global().call("applyWordWrap", args), Value(2));
  const auto made = args[2].as<util::Array>();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->get(Value(1)), Value("uno dos"));
  EXPECT_EQ(made->get(Value(2)), Value("tres"));

  // A list too short grows; elements past the result keep what they held.
  const auto list = util::makeArray(Value(2), Value(1));
  list->set(Value(2), Value(1), Value("old"));
  // The argument refers to the same array as list, so what the procedure writes can be read
  // through list afterwards.
  Args longer({Value("abcdefghij"), Value(4), Value(ObjectRef(list))});
  EXPECT_EQ(Registry::global().call("applyWordWrap", longer), Value(3));
  EXPECT_EQ(list->get(Value(3)), Value("ij"));
  Args shorter({Value("xy"), Value(4), Value(ObjectRef(list))});
  EXPECT_EQ(Registry::global().call("applyWordWrap", shorter), Value(1));
  EXPECT_EQ(list->get(Value(1)), Value("xy"));
  // "xy" fills one row only; row 2 still holds the second line of the call before, so the returned
  // count tells which rows are current.
  EXPECT_EQ(list->get(Value(2)), Value("efgh"));
}

TEST_F(ScriptedUiTest, QuestionsAnswerWithTheButtonNumbers) {
  // One scripted answer serves one question. The second askYN finds none left and falls back to
  // the default button.
  ui().answer(ui::Answer::kYes);
  EXPECT_EQ(callProcedure("askYN", {Value("¿Sigue?"_l1)}), Value(6));
  EXPECT_EQ(callProcedure("askYN", {Value("¿Sigue?"_l1)}), Value(7));  // no answer: default No
  ui().answer(ui::Answer::kCancel);
  // The numbers returned are 6 for Yes, 7 for No and 2 for Cancel.
  EXPECT_EQ(callProcedure("askYNC", {Value("¿Graba?"_l1)}), Value(2));
  EXPECT_EQ(callProcedure("askYNC", {Value("¿Graba?"_l1)}), Value(7));

  // An ASSERT, because the checks below index into the list; the four calls above must each have
  // shown one message.
  ASSERT_EQ(ui().messages().size(), 4u);
  for (const auto& shown : ui().messages()) {
    EXPECT_EQ(shown.box.title, "Confirmación de usuario"_l1);
    EXPECT_EQ(shown.box.icon, ui::Icon::kQuestion);
    // The second button is No, which is why an unanswered question gives 7 in both forms.
    EXPECT_EQ(shown.box.default_button, 2);
  }
  EXPECT_EQ(ui().messages()[0].box.buttons, ui::Buttons::kYesNo);
  EXPECT_EQ(ui().messages()[0].box.text, "¿Sigue?"_l1);
  EXPECT_EQ(ui().messages()[2].box.buttons, ui::Buttons::kYesNoCancel);
}

TEST_F(ScriptedUiTest, PrintsOnTheChosenPrinter) {
  // No printer has been chosen yet, so the call returns false and nothing may be printed.
  EXPECT_EQ(callProcedure("xxprint", {Value("sin impresora")}), Value(false));  // dialog cancelled
  EXPECT_TRUE(ui().printed().empty());
  ui().choosePrinter({"oficina"});
  EXPECT_EQ(callProcedure("xxprint", {Value("linea 1\r\nlinea 2")}), Value(true));
  ASSERT_EQ(ui().printed().size(), 1u);
  // The text is split at the line ends, and the CR and LF themselves do not reach the printed
  // lines.
  EXPECT_EQ(ui().printed()[0], (std::vector<std::string>{"linea 1", "linea 2"}));
}

}  // namespace
}  // namespace kex
