#include "library/reader.h"

// Placeholder until the record reader lands.
uint32_t readLibrary(LoadState&, Library& library) { return library.count(); }
void readPins(LoadState&, Footprint&, const char*) {}
