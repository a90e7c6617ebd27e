#!/usr/bin/env python3
"""Check mode's CI formats against their goldens and their validators.

  check_formats_test.py --binary build/kestrin [--update]

For tests/tools/check_formats/lib.fpl (errors, warnings, a footprint rule,
names with %, ",", ":" and characters outside ASCII):
- each format (github, gitlab, sarif) equals its golden file;
- the SARIF log passes Microsoft's SARIF multitool (`validate`, from
  tests/node_modules: npm ci in tests/) and the SARIF 2.1.0 JSON schema its
  package ships (the multitool's validate does not apply the schema);
- every GitLab finding has the fields GitLab's Code Quality report reads
  (description, check_name, fingerprint, severity, location.path,
  location.lines.begin), the fingerprints are unique, and they stay the same
  when a footprint inserted before moves every finding's line;
- GitHub's lines for a library whose path holds %, CR, LF, ":" and ","
  stay one line per finding, escaped exactly as GitHub documents, and
  unescape to the path and message.
A missing validator is a failure as root, a skip (77) otherwise.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "check_formats")
TESTS = os.path.dirname(HERE)
MULTITOOL = os.path.join(TESTS, "node_modules", ".bin", "sarif-multitool")
ARGS = ["-C", "--select=F008"]
SEVERITIES = {"info", "minor", "major", "critical", "blocker"}


def run(binary, args, cwd):
    result = subprocess.run([binary] + args, cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
    return result.returncode, result.stdout


def missing(what):
    if os.geteuid() == 0:
        print("FAILED: %s" % what)
        sys.exit(1)
    print("SKIPPED: %s" % what)
    sys.exit(77)


def check_goldens(binary, work, update, failures):
    for form, golden in (("github", "github.txt"), ("gitlab", "gitlab.json"),
                         ("sarif", "sarif.json")):
        status, out = run(binary, ARGS + ["--format=" + form, "lib.fpl"], work)
        if status != 2:
            failures.append("%s: status %d, expected 2" % (form, status))
        path = os.path.join(FIXTURES, golden)
        if update:
            with open(path, "wb") as f:
                f.write(out)
            continue
        with open(path, "rb") as f:
            if f.read() != out:
                failures.append("%s differs from %s:\n%s" % (form, golden, out.decode()))


def check_sarif(binary, work, failures):
    if not os.access(MULTITOOL, os.X_OK):
        missing("the SARIF multitool (npm ci in tests/ installs @microsoft/sarif-multitool)")
    native = os.path.join(TESTS, "node_modules", "@microsoft", "sarif-multitool-linux",
                          "Sarif.Multitool")
    if os.path.exists(native) and not os.access(native, os.X_OK):
        missing("%s is not executable (scripts/install-deps.sh sets its mode)" % native)
    _, out = run(binary, ARGS + ["--format=sarif", "lib.fpl"], work)
    log = os.path.join(work, "report.sarif")
    with open(log, "wb") as f:
        f.write(out)
    # The multitool's own rules: an error among its results fails.
    validation = os.path.join(work, "validation.sarif")
    result = subprocess.run([MULTITOOL, "validate", log, "--output", validation],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    text = result.stdout.decode(errors="replace")
    if result.returncode != 0 or "Analysis completed successfully" not in text:
        failures.append("SARIF multitool validate (status %d):\n%s" % (result.returncode, text))
    else:
        with open(validation) as f:
            found = json.load(f)["runs"][0].get("results", [])
        for finding in found:
            if finding.get("level", "warning") == "error":
                failures.append("SARIF multitool: %s" % finding["message"])
    # Its validate does not apply the JSON schema: that is checked against
    # the SARIF 2.1.0 schema the multitool's package ships, by Debian's
    # python3-jsonschema.
    schema = os.path.join(os.path.dirname(native), "sarif-2.1.0.json")
    if not os.path.exists(schema) or not os.path.exists("/usr/bin/python3"):
        missing("the SARIF 2.1.0 schema (%s) or /usr/bin/python3" % schema)
    check = ("import json, sys, jsonschema\n"
             "schema = json.load(open(sys.argv[1]))\n"
             "validator = jsonschema.validators.validator_for(schema)(schema)\n"
             "errors = [e.message for e in validator.iter_errors(json.load(open(sys.argv[2])))]\n"
             "print('\\n'.join(errors)); sys.exit(1 if errors else 0)\n")
    result = subprocess.run(["/usr/bin/python3", "-c", check, schema, log],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if result.returncode != 0:
        failures.append("SARIF against its schema:\n" + result.stdout.decode(errors="replace"))
    document = json.loads(out)
    run_ = document["runs"][0]
    ids = [rule["id"] for rule in run_["tool"]["driver"]["rules"]]
    for result_ in run_["results"]:
        if ids[result_["ruleIndex"]] != result_["ruleId"]:
            failures.append("SARIF result's ruleIndex does not name its ruleId: %r" % result_)
        if not result_["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]:
            failures.append("SARIF result without a location: %r" % result_)


def gitlab_findings(binary, work, failures, name):
    _, out = run(binary, ARGS + ["--format=gitlab", name], work)
    findings = json.loads(out)
    for finding in findings:
        ok = (isinstance(finding.get("description"), str) and finding["description"] and
              isinstance(finding.get("check_name"), str) and
              re.fullmatch(r"[0-9a-f]{32}", finding.get("fingerprint", "")) and
              finding.get("severity") in SEVERITIES and
              isinstance(finding.get("location", {}).get("path"), str) and
              isinstance(finding["location"].get("lines", {}).get("begin"), int) and
              finding["location"]["lines"]["begin"] >= 1)
        if not ok:
            failures.append("GitLab finding lacks a documented field: %r" % finding)
    prints = [f["fingerprint"] for f in findings]
    if len(set(prints)) != len(prints):
        failures.append("GitLab fingerprints repeat: %r" % prints)
    return findings


def check_gitlab(binary, work, failures):
    before = gitlab_findings(binary, work, failures, "lib.fpl")
    with open(os.path.join(FIXTURES, "lib.fpl"), "rb") as f:
        text = f.read()
    with open(os.path.join(work, "moved.fpl"), "wb") as f:
        f.write(b'name: "FIRST"\n  units: MIL\n  sel_rect: -1 -1 1 1\n\n' + text)
    after = gitlab_findings(binary, work, failures, "moved.fpl")
    key = lambda f: (f["check_name"], f["description"])
    if sorted(map(key, before)) != sorted(map(key, after)):
        failures.append("inserting a footprint changed the findings")
    # The same findings on the other path: the fingerprint follows path and
    # finding, not the line.
    os.replace(os.path.join(work, "moved.fpl"), os.path.join(work, "lib.fpl"))
    again = gitlab_findings(binary, work, failures, "lib.fpl")
    if [f["fingerprint"] for f in again] != [f["fingerprint"] for f in before]:
        failures.append("fingerprints changed when the findings' lines moved")
    if [f["location"]["lines"]["begin"] for f in again] == \
            [f["location"]["lines"]["begin"] for f in before]:
        failures.append("the lines did not move: the stability check proves nothing")
    shutil.copy(os.path.join(FIXTURES, "lib.fpl"), os.path.join(work, "lib.fpl"))


def github_unescape(text):
    return text.replace("%0D", "\r").replace("%0A", "\n").replace("%3A", ":") \
               .replace("%2C", ",").replace("%25", "%")


def check_github_hostile(binary, work, failures):
    name = "odd%25,dir:x\r\n::error file=forged::gotcha.fpl"
    shutil.copy(os.path.join(FIXTURES, "lib.fpl"), os.path.join(work, name))
    status, out = run(binary, ARGS + ["--format=github", name], work)
    lines = out.decode("utf-8").split("\n")
    if lines[-1] != "" or status != 2:
        failures.append("GitHub output does not end in a line break, or status %d" % status)
    lines = lines[:-1]
    escaped = "odd%2525%2Cdir%3Ax%0D%0A%3A%3Aerror file=forged%3A%3Agotcha.fpl"
    pattern = re.compile(r"::(error|warning|notice) file=([^,:]*)(,line=\d+)?,title=([^,:]*)::(.*)")
    if len(lines) != 6:
        failures.append("GitHub: %d lines for 6 findings:\n%s" % (len(lines), out.decode()))
    for line in lines:
        match = pattern.fullmatch(line)
        if not match or match.group(2) != escaped:
            failures.append("GitHub line not escaped as documented: %r" % line)
            continue
        if github_unescape(match.group(2)) != name:
            failures.append("GitHub file property does not unescape to the path: %r" % line)
        if "\r" in match.group(5) or "%" in github_unescape(match.group(5)).replace("%1", ""):
            failures.append("GitHub message badly escaped: %r" % line)
    if not any(l.endswith('::"r%251,a:b" sel_rect record missing 2 parameters') for l in lines):
        failures.append("GitHub message data: %, and not : or , escaped:\n" + out.decode())
    if not any("\u03a9 \u00b5" in l for l in lines):
        failures.append("GitHub message not in UTF-8:\n" + out.decode())
    # The same path in the JSON forms: GitLab's path is the name itself,
    # SARIF's URI percent-encodes every byte but the unreserved ones and "/".
    _, out = run(binary, ARGS + ["--format=gitlab", name], work)
    if any(f["location"]["path"] != name for f in json.loads(out)):
        failures.append("GitLab location.path is not the library's path")
    _, out = run(binary, ARGS + ["--format=sarif", name], work)
    uris = {r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
            for r in json.loads(out)["runs"][0]["results"]}
    if uris != {"odd%2525%2Cdir%3Ax%0D%0A%3A%3Aerror%20file%3Dforged%3A%3Agotcha.fpl"}:
        failures.append("SARIF URI of the hostile path: %r" % uris)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--update", action="store_true")
    options = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="kestrin-formats-") as work:
        shutil.copy(os.path.join(FIXTURES, "lib.fpl"), work)
        check_goldens(options.binary, work, options.update, failures)
        if options.update:
            return 0
        check_gitlab(options.binary, work, failures)
        check_github_hostile(options.binary, work, failures)
        check_sarif(options.binary, work, failures)
    for failure in failures:
        print(failure)
    print("%d checks failed" % len(failures) if failures else "all formats as documented")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
