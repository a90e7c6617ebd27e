// The Help command's text.
#pragma once

void printHelp();
