#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(CommandTable, WordsSelectRowsByOneOrTwoFoldedCharacters) {
  const struct {
    const char* word;
    const char* command;  // null: no command
  } cases[] = {
      {"l", "List"},       {"L", "List"},     {"li", "List"},   {"LIST", "List"},
      {"Listing", "List"}, {"lx", nullptr},   {"?", "Help"},    {"h", "Help"},
      {"HELP", "Help"},    {"h?", nullptr},   {"?x", nullptr},  {"", nullptr},
      {"d", nullptr},      {"de", "Del"},     {"Dir", "Dir"},   {"e", nullptr},
      {"en", "End"},       {"ex", "Extract"}, {"f", "For"},     {"fo", "For"},
      {"fx", nullptr},     {"r", nullptr},    {"ren", "Ren"},   {"rot", "Rot"},
      {"s", nullptr},      {"sa", "Save"},    {"so", "Sort"},   {"q", "Quit"},
      {"QUIT", "Quit"},    {"t", "Test"},     {"p", "Plot"},    {"o", "Open"},
      {"a", "Add"},        {"c", "Clean"},
      // Only a to z are folded.
      {"\xe4x", nullptr},  {"1a", nullptr},
  };
  for (const auto& c : cases) {
    const Command* found = findCommand(c.word);
    if (!c.command) {
      EXPECT_EQ(found, nullptr) << c.word;
    } else {
      ASSERT_NE(found, nullptr) << c.word;
      EXPECT_STREQ(found->name, c.command) << c.word;
      EXPECT_EQ(found, commandNamed(c.command));
    }
  }
}

// What a new row must keep to: keys that are one or two upper-case
// characters selecting nothing else, a name that selects the row itself (a
// completion offers the names), a handler, and at least one help line.
TEST(CommandTable, RowsAreWellFormed) {
  std::set<std::string> keys;
  std::set<std::string> names;
  for (const Command& command : commands()) {
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
    EXPECT_EQ(findCommand(command.name), &command) << command.name;
    EXPECT_NE(command.run, nullptr) << command.name;
    EXPECT_NE(command.help[0].syntax, nullptr) << command.name;
    ASSERT_NE(command.keys[0], nullptr) << command.name;
    for (const char* key : command.keys) {
      if (!key) continue;
      size_t length = strlen(key);
      EXPECT_TRUE(length == 1 || length == 2) << command.name << " " << key;
      EXPECT_EQ(commandKey(key), key) << command.name;
      EXPECT_TRUE(keys.insert(key).second) << "key " << key << " twice";
    }
  }
  EXPECT_EQ(commandNamed("Nothing"), nullptr);
}

}  // namespace
