/*
 * Renders finished check reports as text for CI systems: annotation lines, a findings array and a
 * SARIF log, each built in memory and returned as one string. The three entry points walk the
 * reports and their diagnostics in the order given and take rule codes and names from ruleInfo.
 * Annotation text passes through layers of escaping, from visibleUtf8 to githubData and, for
 * properties, on to githubProperty. The two JSON forms build ordered values and share dump for the
 * final text. Nothing is kept between calls.
 */
#include "check/check_formats.h"

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "library/text_encoding.h"
#include "library/version.h"

using json = nlohmann::ordered_json;

namespace {

// A text as UTF-8 with its control characters (but CR and LF, which the
// escapes below keep) made visible.
std::string visibleUtf8(const std::string& bytes) {
  // Decoding comes first so that the scan sees UTF-8, where the bytes of a multi-byte character
  // are 0x80 or above and pass through untouched.
  const std::string text = textToUtf8(bytes);
  std::string visible;
  visible.reserve(text.size());
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // A tab becomes the two characters \t and byte 0x1b becomes \033, as lineSafe spells them. CR
    // and LF must survive here because githubData has its own codes for them.
    if ((u < 0x20 && c != '\r' && c != '\n') || u == 0x7f) {
      visible += lineSafe(std::string(1, c));
    } else {
      visible += c;
    }
  }
  return visible;
}

// The diagnostic's text as the text report shows it after the location.
std::string messageOf(const CheckDiagnostic& diagnostic) {
  // Name and message are joined as raw bytes; the callers decode and escape the joined text for
  // their own format.
  std::string message;
  if (diagnostic.hasFootprint) message = "\"" + diagnostic.footprintName + "\" ";
  return message + diagnostic.message;
}

std::string ruleTitle(RuleId rule) {
  return std::string(ruleInfo(rule).code) + " " + ruleInfo(rule).name;
}

// 128 bits of two FNV-1a hashes, as 32 hex digits.
std::string fingerprintOf(const std::string& key) {
  // The halves start from different values and the second also adds a constant at each step, so
  // the two do not run in parallel. Overflow wraps, as unsigned arithmetic defines. Changing a
  // constant here changes the fingerprints, and findings would no longer match those of earlier
  // reports.
  uint64_t a = 14695981039346656037ULL, b = 0x6c62272e07bb0142ULL;
  for (unsigned char c : key) {
    a = (a ^ c) * 1099511628211ULL;
    b = (b ^ c) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
  }
  // Each half mixed through (the finaliser of splitmix64), so that keys that
  // differ in one character differ in every digit.
  auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  };
  char text[40];
  // Zero padding fixes the length at 32 digits, which with the terminator fits the 40 bytes.
  snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(mix(a)),
           static_cast<unsigned long long>(mix(b)));
  return text;
}

// A path as a URI reference: forward slashes, and every byte but the
// unreserved ones and "/" percent-encoded.
std::string uriOf(const std::string& path) {
  // Works on the path's raw bytes: "my lib\a.fpl" becomes "my%20lib/a.fpl". The loop variable is
  // unsigned because isalnum is undefined for negative values other than EOF.
  std::string uri;
  for (unsigned char c : path) {
    if (c == '\\') c = '/';
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      uri += static_cast<char>(c);
    } else {
      char escape[4];
      // Exactly fills the buffer: a percent sign, two hex digits and the terminator.
      snprintf(escape, sizeof escape, "%%%02X", c);
      uri += escape;
    }
  }
  return uri;
}

const char* sarifLevel(Severity severity) {
  return severity == Severity::Error ? "error" : severity == Severity::Warning ? "warning" : "note";
}

std::string dump(const json& document) {
  // The third argument escapes non-ASCII characters, so the output is plain ASCII. The replace
  // handler puts U+FFFD where a string is not valid UTF-8; the default handler would throw.
  return document.dump(2, ' ', true, json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string githubData(const std::string& text) {
  std::string escaped;
  // A single pass over the text, so the percent sign of an inserted code is not escaped again:
  // "50%" and a line feed give "50%25%0A".
  for (char c : visibleUtf8(text)) {
    if (c == '%') {
      escaped += "%25";
    } else if (c == '\r') {
      escaped += "%0D";
    } else if (c == '\n') {
      escaped += "%0A";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string githubProperty(const std::string& text) {
  std::string escaped;
  // The message escapes must come first: "a:5%" becomes "a:5%25" and then "a%3A5%25". In the other
  // order the percent sign of %3A would itself be escaped.
  for (char c : githubData(text)) {
    if (c == ':') {
      escaped += "%3A";
    } else if (c == ',') {
      escaped += "%2C";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string githubAnnotations(const std::vector<LibraryReport>& reports) {
  std::string lines;
  for (const LibraryReport& report : reports) {
    for (const CheckDiagnostic& diagnostic : report.diagnostics) {
      const char* command = diagnostic.severity == Severity::Error     ? "error"
                            : diagnostic.severity == Severity::Warning ? "warning"
                                                                       : "notice";
      lines += "::";
      lines += command;
      // The file property is always written, so the optional line and the title can each start
      // with a comma.
      lines += " file=" + githubProperty(report.path);
      if (diagnostic.hasLine) lines += ",line=" + std::to_string(diagnostic.line);
      lines += ",title=" + githubProperty(ruleTitle(diagnostic.rule));
      lines += "::" + githubData(messageOf(diagnostic)) + "\n";
    }
  }
  return lines;
}

std::string gitlabCodeQuality(const std::vector<LibraryReport>& reports) {
  json findings = json::array();
  // Declared outside the loop over reports, so a library listed twice in one run still gets
  // distinct fingerprints.
  std::map<std::string, unsigned> seen;
  for (const LibraryReport& report : reports) {
    for (const CheckDiagnostic& diagnostic : report.diagnostics) {
      // The separators stay even when there is no footprint, which keeps the fields in place.
      const std::string key = report.path + '\n' + ruleInfo(diagnostic.rule).code + '\n' +
                              (diagnostic.hasFootprint ? diagnostic.footprintName : "") + '\n' +
                              diagnostic.message;
      // Yields the count before this finding: two identical findings get 0 and 1, and so different
      // fingerprints.
      const unsigned occurrence = seen[key]++;
      const char* severity = diagnostic.severity == Severity::Error     ? "major"
                             : diagnostic.severity == Severity::Warning ? "minor"
                                                                        : "info";
      findings.push_back(
          json{{"description", textToUtf8(messageOf(diagnostic))},
               {"check_name", ruleTitle(diagnostic.rule)},
               {"fingerprint", fingerprintOf(key + '\n' + std::to_string(occurrence))},
               {"severity", severity},
               {"location",
                {{"path", textToUtf8(report.path)},
                 {"lines", {{"begin", diagnostic.hasLine && diagnostic.line > 0 ? diagnostic.line
                                                                                 : 1u}}}}}});
    }
  }
  return dump(findings);
}

std::string sarifLog(const std::vector<LibraryReport>& reports) {
  json rules = json::array();
  // Rules are added in the order of their RuleId values, so a rule's position in the array equals
  // its value. The ruleIndex of the results relies on this.
  for (int i = 0; i < RULE_COUNT; ++i) {
    const RuleInfo& rule = ruleInfo(static_cast<RuleId>(i));
    const std::string help = std::string(rule.summary) + ". See docs/check-rules.md, rule " +
                             rule.code + ".";
    rules.push_back(json{{"id", rule.code},
                         {"name", rule.name},
                         {"shortDescription", {{"text", std::string(rule.summary) + "."}}},
                         {"help", {{"text", help}}},
                         {"defaultConfiguration",
                          {{"enabled", rule.onByDefault}, {"level", sarifLevel(rule.severity)}}}});
  }
  json results = json::array();
  for (const LibraryReport& report : reports) {
    for (const CheckDiagnostic& diagnostic : report.diagnostics) {
      json physical{{"artifactLocation", {{"uri", uriOf(report.path)}}}};
      // The region is left out when there is no line, since SARIF counts lines from 1.
      if (diagnostic.hasLine && diagnostic.line > 0) {
        physical["region"] = {{"startLine", diagnostic.line}};
      }
      json result{{"ruleId", ruleInfo(diagnostic.rule).code},
                  {"ruleIndex", static_cast<int>(diagnostic.rule)},
                  {"level", sarifLevel(diagnostic.severity)},
                  {"message", {{"text", textToUtf8(messageOf(diagnostic))}}},
                  {"locations", json::array({{{"physicalLocation", physical}}})}};
      if (diagnostic.hasFootprint) {
        // Extends the single location created with the result just above, so index 0 exists.
        result["locations"][0]["logicalLocations"] =
            json::array({{{"name", textToUtf8(diagnostic.footprintName)}, {"kind", "object"}}});
      }
      results.push_back(result);
    }
  }
  char version[16];
  snprintf(version, sizeof version, "%1.2f%c", PROGRAM_VERSION, PROGRAM_RELEASE);
  // json::array is spelled out because a braced list of pairs that start with a string would be
  // taken for an object.
  json log{{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
           {"version", "2.1.0"},
           {"runs", json::array({{{"tool",
                                   {{"driver",
                                     {{"name", "Kestrin"},
                                      {"version", version},
                                      {"rules", rules}}}}},
                                  {"results", results}}})}};
  return dump(log);
}
