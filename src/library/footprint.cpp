#include "library/footprint.h"

void setLimited(std::string& field, const std::string& text, size_t limit) {
  field.assign(text, 0, text.size() < limit ? text.size() : limit);
}
