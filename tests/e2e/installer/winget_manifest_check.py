#!/usr/bin/python3
"""Checks the winget manifests that make-installer.sh --manifest wrote.

  winget_manifest_check.py SCHEMA_DIR MANIFEST_DIR INSTALLER TARGET

SCHEMA_DIR holds the published JSON schemas of manifest version 1.6.0
(tests/fixtures/winget/v1.6.0). Each of the three files must pass its
schema; the three must name the same package, version and locale, under
the file names the package identifier gives; the SHA-256 must be the
installer's and the architecture the target's. Then the schemas must
reject each broken copy of the table below, so that a check that passes
everything is noticed.

On success it prints, one a line, what the install run needs:
the Silent, Log and InstallLocation switches, then the uninstall entry's
DisplayName, Publisher, DisplayVersion and ProductCode, then the exit codes
with their responses ("CODE RESPONSE", one a line). Exit status 1 on any
fault, with one line on stderr each.
"""

import copy
import glob
import hashlib
import json
import os
import sys

import jsonschema
import yaml

ARCHITECTURES = {"win32": "x86", "win64": "x64"}

faults = []


def fault(text):
    faults.append(text)


def load_yaml(path):
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def errors_of(validator, document):
    return sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))


def installer_entry(document):
    return document["Installers"][0]


def set_in(path, value):
    def mutate(document):
        target = document
        for key in path[:-1]:
            target = target[key]
        target[path[-1]] = value
    return mutate


def drop(path):
    def mutate(document):
        target = document
        for key in path[:-1]:
            target = target[key]
        del target[path[-1]]
    return mutate


# What a hand-edited or mis-generated manifest gets wrong: each must fail its
# schema.
BROKEN = [
    ("installer", "the silent switch as a list", set_in(["InstallerSwitches", "Silent"], ["NOSHOW"])),
    ("installer", "an empty log switch", set_in(["InstallerSwitches", "Log"], "")),
    ("installer", "a return code as text", set_in(["ExpectedReturnCodes", 0, "InstallerReturnCode"], "1602")),
    ("installer", "a response the schema does not offer",
     set_in(["ExpectedReturnCodes", 0, "ReturnResponse"], "installCancelledByUser")),
    ("installer", "0 among the success codes", set_in(["InstallerSuccessCodes"], [0])),
    ("installer", "no SHA-256", drop(["Installers", 0, "InstallerSha256"])),
    ("installer", "a SHA-256 one digit short",
     lambda d: installer_entry(d).update(InstallerSha256=installer_entry(d)["InstallerSha256"][:-1])),
    ("installer", "an unknown architecture", set_in(["Installers", 0, "Architecture"], "amd64")),
    ("installer", "no installers", set_in(["Installers"], [])),
    ("defaultLocale", "no licence", drop(["License"])),
    ("defaultLocale", "an identifier of one part with a blank", set_in(["PackageIdentifier"], "Halvern Nubiset")),
    ("version", "another manifest type", set_in(["ManifestType"], "installer")),
    ("version", "no manifest version", drop(["ManifestVersion"])),
]


def main():
    schema_dir, manifest_dir, installer, target = sys.argv[1:5]
    validators = {}
    for kind in ("installer", "defaultLocale", "version"):
        with open(os.path.join(schema_dir, "manifest.%s.1.6.0.json" % kind), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft7Validator.check_schema(schema)
        validators[kind] = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())

    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(manifest_dir, "*.yaml")))
    installers = [n for n in names if n.endswith(".installer.yaml")]
    if len(installers) != 1 or len(names) != 3:
        print("manifest: expected three files, one of them *.installer.yaml: %s" % names, file=sys.stderr)
        return 1
    package_id = installers[0][:-len(".installer.yaml")]
    files = {"installer": installers[0], "version": package_id + ".yaml"}
    if files["version"] not in names:
        print("manifest: no version manifest %s" % files["version"], file=sys.stderr)
        return 1
    default_locale = load_yaml(os.path.join(manifest_dir, files["version"])).get("DefaultLocale")
    files["defaultLocale"] = "%s.locale.%s.yaml" % (package_id, default_locale)
    if files["defaultLocale"] not in names:
        print("manifest: no default locale manifest %s among %s" % (files["defaultLocale"], names),
              file=sys.stderr)
        return 1
    documents = {kind: load_yaml(os.path.join(manifest_dir, name)) for kind, name in files.items()}

    for kind, document in documents.items():
        for error in errors_of(validators[kind], document):
            fault("%s manifest: %s at %s" % (kind, error.message, "/".join(map(str, error.absolute_path))))
        if document.get("ManifestType") != kind:
            fault("%s manifest: ManifestType is %r" % (kind, document.get("ManifestType")))
    if faults:
        for line in faults:
            print("manifest: " + line, file=sys.stderr)
        return 1

    # One package: the same identifier, version and manifest version in all
    # three, the identifier the files' names, the locale the version's.
    for field in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        values = {kind: document[field] for kind, document in documents.items()}
        if len(set(values.values())) != 1:
            fault("the manifests differ in %s: %s" % (field, values))
    if documents["version"]["PackageIdentifier"] != package_id:
        fault("the files are named %s, the package %s" % (package_id, documents["version"]["PackageIdentifier"]))
    if documents["version"]["ManifestVersion"] != "1.6.0":
        fault("ManifestVersion is %r, not 1.6.0" % documents["version"]["ManifestVersion"])
    if documents["defaultLocale"]["PackageLocale"] != documents["version"]["DefaultLocale"]:
        fault("the default locale manifest is %r, the version names %r"
              % (documents["defaultLocale"]["PackageLocale"], documents["version"]["DefaultLocale"]))

    manifest = documents["installer"]
    if len(manifest["Installers"]) != 1:
        fault("%d installers, not one" % len(manifest["Installers"]))
    entry = installer_entry(manifest)
    with open(installer, "rb") as f:
        sha256 = hashlib.sha256(f.read()).hexdigest()
    if entry["InstallerSha256"].lower() != sha256:
        fault("InstallerSha256 is %s, the installer's is %s" % (entry["InstallerSha256"], sha256))
    if entry.get("Architecture") != ARCHITECTURES[target]:
        fault("Architecture is %r, the %s build's is %s" % (entry.get("Architecture"), target, ARCHITECTURES[target]))

    def field(name, default=None):
        return entry.get(name, manifest.get(name, default))

    switches = field("InstallerSwitches", {})
    arp = field("AppsAndFeaturesEntries", [{}])
    if len(arp) != 1:
        fault("%d uninstall entries, not one" % len(arp))
    arp = arp[0]
    for name in ("DisplayName", "Publisher", "DisplayVersion", "ProductCode"):
        if not arp.get(name):
            fault("the uninstall entry has no %s" % name)
    if field("ProductCode") != arp.get("ProductCode"):
        fault("the installer's ProductCode %r is not its uninstall entry's %r"
              % (field("ProductCode"), arp.get("ProductCode")))
    if "<LOGPATH>" not in switches.get("Log", "") or "<INSTALLPATH>" not in switches.get("InstallLocation", ""):
        fault("the Log and InstallLocation switches lack their placeholders: %s" % switches)

    for kind, what, mutate in BROKEN:
        broken = copy.deepcopy(documents[kind])
        mutate(broken)
        if not errors_of(validators[kind], broken):
            fault("the %s schema accepts a manifest with %s" % (kind, what))

    if faults:
        for line in faults:
            print("manifest: " + line, file=sys.stderr)
        return 1
    lines = [switches.get("Silent", ""), switches.get("Log", ""), switches.get("InstallLocation", ""),
             arp["DisplayName"], arp["Publisher"], arp["DisplayVersion"], arp["ProductCode"]]
    lines += ["%d %s" % (c["InstallerReturnCode"], c["ReturnResponse"]) for c in field("ExpectedReturnCodes", [])]
    for line in lines:
        if "\n" in line or "\r" in line:
            print("manifest: a value holds a line break: %r" % line, file=sys.stderr)
            return 1
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
