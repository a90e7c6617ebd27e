#include "library/writer.h"

// Placeholder until the writer lands.
std::string formatNumber(double) { return "0"; }
bool libraryWritable(const Library&) { return true; }
int writeLibrary(FILE*, const Library&) { return 0; }
