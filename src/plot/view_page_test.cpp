#include "plot/view_page.h"

#include <gtest/gtest.h>

namespace {

// Texts go into the page's script data: nothing in them may end the script
// element, start markup or end a line of script, whatever the bytes.
TEST(ViewPage, TextsAreJsonSafeInsideAScriptElement) {
  const struct {
    const char* text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"&amp; ]]>", "\"\\u0026amp; ]]\\u003e\""},
      {"\x01\t\n\x1f\x7f", "\"\\u0001\\u0009\\u000a\\u001f\\u007f\""},
      // U+2028 and U+2029 end a line in older script.
      {"x\xe2\x80\xa8y\xe2\x80\xa9", "\"x\\u2028y\\u2029\""},
      // Well-formed UTF-8 stays; anything else is read as Windows-1252.
      {"\xc2\xb5m", "\"\xc2\xb5m\""},
      {"\xff\x80", "\"\xc3\xbf\xe2\x82\xac\""},
      {"\xe2\x80", "\"\xc3\xa2\xe2\x82\xac\""},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonText(c.text), c.json) << c.text;
}

}  // namespace
