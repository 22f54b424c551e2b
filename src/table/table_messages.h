// Every text that the table engine raises, in one place: the suite's users
// read Spanish. Texts are Latin-1; file names come as paths and are turned
// into Latin-1 here. (The expression language keeps its syntax messages
// beside its parser.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kex::table::msg {

// Files (the texts of failed system calls are platform/file_messages.h's).
std::string recordInUse(const std::filesystem::path& file);

// Damaged files (`why` names what is wrong).
std::string notADbfTable(const std::string& file, std::string_view why);
std::string incompleteHeader();
std::string version(int version);
std::string headerLength(std::size_t length);
std::string recordLengthZero();
std::string fieldWidth(std::string_view field, std::size_t width);
std::string noFields();
std::string fieldsLongerThanRecord();
std::string recordsMissing(std::uint32_t counted, std::uint64_t room);
std::string unsupportedFieldType(char type, std::string_view field, const std::string& file);
std::string damagedMemo(const std::filesystem::path& file);
std::string damagedMemo(const std::filesystem::path& file, std::uint32_t block);
std::string memoFileMissing(const std::filesystem::path& table);

// Fields and values.
std::string field(std::string_view field, std::string_view why);
std::string invalidName();
std::string repeatedName();
std::string widthNotForType(int width, char type);
std::string widthOutOf(int max_width);
std::string invalidDecimals();
std::string decimalsOutOfFixedPoint();
std::string decimalsOutOf(int max_decimals);
std::string unsupportedType(char type);
std::string tooManyFields();
std::string needsAField();
std::string oneSourcePerField();
std::string tooManyRecords();
std::string tooManyIndexRows();
std::string damagedIndex();
std::string indexOfAnotherKey(std::string_view file, std::string_view key);
std::string wrongValueKind(std::string_view field, char type, char kind);
std::string valueTooLarge(double value, std::string_view field, char type, int width, int decimals);
std::string cannotWriteType(std::string_view field, char type);
std::string atRow(std::size_t row);
std::string atLine(std::size_t line, const std::filesystem::path& file);

// Tables.
std::string recordOutside(std::size_t record, const std::filesystem::path& file);
std::string fieldOutside(std::size_t field);
std::string noOpenTable();
std::string memoTableReadOnly(const std::filesystem::path& file);
std::string needsExclusive(std::string_view what, const std::filesystem::path& file);
std::string conditionOfAnotherTable(std::string_view condition, const std::filesystem::path& file);

}  // namespace kex::table::msg
