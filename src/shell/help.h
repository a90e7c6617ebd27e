// The Help command's text.
#pragma once

#include <string>
#include <vector>

void printHelp();

// Every command word as Help spells it ("Help" for "Help or ?"), once each,
// in Help's order.
std::vector<std::string> commandWords();
