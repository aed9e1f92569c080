#!/usr/bin/python3
"""Writes the Windows Package Manager (winget) manifests of a built installer.

Called by scripts/make-installer.sh --manifest (see its --help and the
README, "The installer program"); not meant to be run by hand. The three
files of the multi-file form, manifest version 1.6.0, go into the output
folder:

  ID.installer.yaml       the installer: architecture, SHA-256, switches,
                          return codes, the uninstall entry it writes
  ID.locale.zh-CN.yaml    the default locale: names, publisher, licence
  ID.yaml                 the version

Every value that the installer also writes into its uninstall entry is read
from where the installer reads it:

  DisplayName     UI string 723 of the carried setup module's string table
                  (skin\\default\\string_cn.res), as config::LoadUiString
  Publisher       ZEM_PUBLISHER of the build's CMake cache (system/)
  DisplayVersion  [build] DisplayVersion of the product's build.ini, as
                  GetPrivateProfileString reads it
  ProductCode     the uninstall key's name: kProductShortName
                  (base/product_names.h)

Values are data: they are written as YAML scalars, never interpreted, and
the package identifier (which names the files) must match the manifest
format's own pattern.

Exit status: 0 written, 1 failed, 2 bad option.
"""

import argparse
import hashlib
import os
import re
import sys
import urllib.parse

import yaml

MANIFEST_VERSION = "1.6.0"
# The installer's language: its uninstall entry's "Installer Language" 2052
# and the UI string table are Simplified Chinese.
LOCALE = "zh-CN"
ARCHITECTURES = {"win32": "x86", "win64": "x64"}
DISPLAY_NAME_ID = 723  # config::kUiProductDisplayName
AGREEMENT_ID = 692     # the licence agreement; its first line is its title

# The patterns and lengths of the manifest schemas (v1.6.0), checked here so
# that a bad option fails before anything is written.
SEGMENT = r'[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}'
ID_PATTERN = re.compile(r"^%s(\.%s){1,7}$" % (SEGMENT, SEGMENT))
VERSION_PATTERN = re.compile(r'^[^\\/:\*\?"<>\|\x01-\x1f]+$')
URL_PATTERN = re.compile(r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$")


class Failure(Exception):
    pass


class UsageError(Exception):
    pass


def check_length(what, value, low, high, error=UsageError):
    if not low <= len(value) <= high:
        raise error("%s must be %d to %d characters long: %r" % (what, low, high, value))


def check_id(value, error=UsageError):
    if len(value) > 128 or not ID_PATTERN.match(value):
        raise error("the package identifier %r is not of the form Publisher.Name "
                    "(2 to 8 parts of at most 32 characters, no blanks or \\/:*?\"<>|)" % value)


def check_version(value, error=UsageError):
    if len(value) > 128 or not VERSION_PATTERN.match(value):
        raise error("the package version %r holds a character a version may not hold" % value)


def check_url(value, error=UsageError):
    if len(value) > 2048 or not URL_PATTERN.match(value):
        raise error("the installer's URL %r is not an http:// or https:// address" % value)


def check_options(args):
    if args.id is not None:
        check_id(args.id)
    if args.version is not None:
        check_version(args.version)
    if args.url is not None:
        check_url(args.url)
    if args.license is not None:
        check_length("the licence", args.license, 3, 512)
    if args.description is not None:
        check_length("the description", args.description, 3, 256)


# --- what the installer reads -------------------------------------------

def read_string_table(path):
    """The UI string table file (config/string_table_file.h): ID<TAB>text
    lines, UTF-8, escapes \\n (CR LF), \\t and \\\\."""
    try:
        text = open(path, "rb").read().decode("utf-8-sig")
    except (OSError, UnicodeDecodeError) as e:
        raise Failure("cannot read the UI string table %s: %s" % (path, e))
    table = {}
    for number, line in enumerate(text.split("\n"), 1):
        line = line[:-1] if line.endswith("\r") else line
        if not line or line.startswith("#"):
            continue
        key, tab, raw = line.partition("\t")
        if not tab or not re.fullmatch(r"[1-9][0-9]{0,4}", key) or int(key) > 65535 or int(key) in table:
            raise Failure("%s line %d is not a string table entry" % (path, number))
        out, i = [], 0
        while i < len(raw):
            if raw[i] == "\\":
                follow = raw[i + 1:i + 2]
                if follow not in ("n", "t", "\\"):
                    raise Failure("%s line %d: unknown escape" % (path, number))
                out.append({"n": "\r\n", "t": "\t", "\\": "\\"}[follow])
                i += 2
            else:
                out.append(raw[i])
                i += 1
        table[int(key)] = "".join(out)
    return table


def read_ini_value(path, section, key):
    """One value as GetPrivateProfileString reads it: section and key
    without letter case, blanks around them and the value dropped, one pair
    of enclosing quotes removed; the first match wins. Empty when the file
    or the key is missing."""
    try:
        raw = open(path, "rb").read()
    except OSError:
        return ""
    if raw.startswith(b"\xff\xfe"):
        text = raw[2:].decode("utf-16-le", errors="replace")
    else:
        try:
            text = raw.decode("utf-8-sig")
        except UnicodeDecodeError:
            raise Failure("%s is neither UTF-16 nor UTF-8 text" % path)
    current = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            end = line.find("]")
            current = (line[1:end] if end >= 0 else line[1:]).strip().lower()
            continue
        if current != section.lower() or "=" not in line:
            continue
        name, _, value = line.partition("=")
        if name.strip().lower() != key.lower():
            continue
        value = value.strip()
        if len(value) >= 2 and value[0] == value[-1] and value[0] in "\"'":
            value = value[1:-1]
        return value
    return ""


def read_cmake_cache(path, name):
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError as e:
        raise Failure("cannot read the build's CMake cache %s: %s" % (path, e))
    for line in lines:
        match = re.match(r"^%s:[A-Z]+=(.*)$" % re.escape(name), line)
        if match:
            return match.group(1)
    raise Failure("the build's CMake cache %s has no %s" % (path, name))


def read_product_short_name(path):
    try:
        text = open(path, encoding="utf-8").read()
    except OSError as e:
        raise Failure("cannot read %s: %s" % (path, e))
    match = re.search(r'kProductShortName\[\]\s*=\s*L"([^"\\]+)"', text)
    if not match:
        raise Failure("%s names no kProductShortName" % path)
    return match.group(1)


def sha256_of(path):
    digest = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
    except OSError as e:
        raise Failure("cannot read the installer %s: %s" % (path, e))
    return digest.hexdigest().upper()


def identifier_part(text):
    return re.sub(r'[\.\s\\/:\*\?"<>\|\x00-\x1f]', "", text)[:32]


# --- YAML -------------------------------------------------------------------

class ManifestDumper(yaml.SafeDumper):
    """Block style, sequences indented under their key; a string that a
    YAML 1.2 reader could take for a number (a version such as 1.0 or
    0x10) is quoted."""

    def increase_indent(self, flow=False, indentless=False):
        return super().increase_indent(flow, False)


def represent_text(dumper, value):
    style = '"' if re.match(r"[0-9+\-.]", value) else None
    return dumper.represent_scalar("tag:yaml.org,2002:str", value, style=style)


ManifestDumper.add_representer(str, represent_text)


def write_manifest(folder, name, kind, document):
    header = ("# The winget %s manifest, written by scripts/make-installer.sh --manifest.\n"
              "# yaml-language-server: $schema=https://aka.ms/winget-manifest.%s.%s.schema.json\n\n"
              % (kind, kind.lower(), MANIFEST_VERSION))
    body = yaml.dump(document, Dumper=ManifestDumper, sort_keys=False, allow_unicode=True,
                     default_flow_style=False, width=4096)
    path = os.path.join(folder, name)
    try:
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(header + body)
    except OSError as e:
        raise Failure("cannot write %s: %s" % (path, e))
    return path


# --- the manifests ------------------------------------------------------------

def build(args):
    strings = read_string_table(os.path.join(args.setup_module, "skin", "default", "string_cn.res"))
    display_name = strings.get(DISPLAY_NAME_ID, "")
    if not display_name:
        raise Failure("the setup module's string table has no product name (UI string %d)" % DISPLAY_NAME_ID)
    publisher = read_cmake_cache(args.cmake_cache, "ZEM_PUBLISHER")
    product_url = read_cmake_cache(args.cmake_cache, "ZEM_PRODUCT_URL")
    display_version = read_ini_value(os.path.join(args.product, "build.ini"), "build", "DisplayVersion")
    product_code = read_product_short_name(args.names_header)
    installer_name = os.path.basename(args.installer)

    package_id = args.id
    if package_id is None:
        package_id = identifier_part(publisher) + "." + identifier_part(display_name)
        check_id(package_id, Failure)
    version = args.version if args.version is not None else display_version
    if not version:
        raise Failure("the product's build.ini has no DisplayVersion: give the version with --manifest-version")
    check_version(version, Failure)
    url = args.url
    if url is None:
        url = product_url.rstrip("/") + "/" + urllib.parse.quote(installer_name)
        check_url(url, Failure)
    license_text = args.license
    if license_text is None:
        license_text = strings.get(AGREEMENT_ID, "").split("\r\n")[0].strip()
        if len(license_text) < 3:
            raise Failure("the setup module's agreement (UI string %d) has no title: "
                          "give the licence with --manifest-license" % AGREEMENT_ID)
    description = args.description if args.description is not None else display_name + " 桌面沟通客户端"
    check_length("the publisher (ZEM_PUBLISHER)", publisher, 2, 256, Failure)
    check_length("the product name (UI string %d)" % DISPLAY_NAME_ID, display_name, 2, 256, Failure)
    check_length("the licence", license_text, 3, 512, Failure)
    check_length("the description", description, 3, 256, Failure)

    entry = {"DisplayName": display_name, "Publisher": publisher}
    if display_version:
        entry["DisplayVersion"] = display_version
    entry["ProductCode"] = product_code

    installer = {
        "PackageIdentifier": package_id,
        "PackageVersion": version,
        "InstallerLocale": LOCALE,
        "Platform": ["Windows.Desktop"],
        "InstallerType": "exe",
        "Scope": "machine",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        # The installer reads /DIR and /LOG as a program reads its
        # arguments; quoted, a path with blanks is one word, and one that
        # ends in a backslash is read with its backslashes as typed.
        "InstallerSwitches": {
            "Silent": "NOSHOW",
            "SilentWithProgress": "NOSHOW",
            "InstallLocation": '/DIR="<INSTALLPATH>"',
            "Log": '/LOG="<LOGPATH>"',
        },
        # 0 is success; the schema takes no 0 among the success codes, and
        # the installer ends with no other code that means success.
        "ExpectedReturnCodes": [
            {"InstallerReturnCode": 1602, "ReturnResponse": "cancelledByUser"},
            {"InstallerReturnCode": 1603, "ReturnResponse": "contactSupport"},
            {"InstallerReturnCode": 1618, "ReturnResponse": "installInProgress"},
            {"InstallerReturnCode": 1639, "ReturnResponse": "invalidParameter"},
        ],
        # Over an earlier installation the installer removes it, then installs.
        "UpgradeBehavior": "install",
        # Its own manifest asks for administrator rights (requireAdministrator).
        "ElevationRequirement": "elevatesSelf",
        "Installers": [{
            "Architecture": ARCHITECTURES[args.target],
            "InstallerUrl": url,
            "InstallerSha256": sha256_of(args.installer),
            "ProductCode": product_code,
            "AppsAndFeaturesEntries": [entry],
        }],
        "ManifestType": "installer",
        "ManifestVersion": MANIFEST_VERSION,
    }
    locale = {
        "PackageIdentifier": package_id,
        "PackageVersion": version,
        "PackageLocale": LOCALE,
        "Publisher": publisher,
        "PackageName": display_name,
        "PackageUrl": product_url,
        "License": license_text,
        "ShortDescription": description,
        "ManifestType": "defaultLocale",
        "ManifestVersion": MANIFEST_VERSION,
    }
    if not URL_PATTERN.match(product_url):
        del locale["PackageUrl"]
    version_manifest = {
        "PackageIdentifier": package_id,
        "PackageVersion": version,
        "DefaultLocale": LOCALE,
        "ManifestType": "version",
        "ManifestVersion": MANIFEST_VERSION,
    }

    try:
        os.makedirs(args.out, exist_ok=True)
    except OSError as e:
        raise Failure("cannot make the manifest folder %s: %s" % (args.out, e))
    written = [
        write_manifest(args.out, package_id + ".installer.yaml", "installer", installer),
        write_manifest(args.out, "%s.locale.%s.yaml" % (package_id, LOCALE), "defaultLocale", locale),
        write_manifest(args.out, package_id + ".yaml", "version", version_manifest),
    ]
    return written


def main():
    parser = argparse.ArgumentParser(description="Writes the winget manifests of a built installer "
                                                 "(scripts/make-installer.sh --manifest).")
    parser.add_argument("--check-options", action="store_true",
                        help="only check the override options, write nothing")
    parser.add_argument("--installer", help="the installer as it ships (after signing)")
    parser.add_argument("--target", choices=sorted(ARCHITECTURES), help="the installer's build")
    parser.add_argument("--product", help="the product folder the installer carries")
    parser.add_argument("--setup-module", help="the setup module folder the installer carries")
    parser.add_argument("--cmake-cache", help="the CMakeCache.txt of the installer's build")
    parser.add_argument("--names-header", help="base/product_names.h")
    parser.add_argument("--out", help="the folder for the three manifests")
    parser.add_argument("--id")
    parser.add_argument("--version")
    parser.add_argument("--url")
    parser.add_argument("--license")
    parser.add_argument("--description")
    args = parser.parse_args()
    try:
        check_options(args)
        if args.check_options:
            return 0
        missing = [name for name in ("installer", "target", "product", "setup_module", "cmake_cache",
                                     "names_header", "out") if getattr(args, name) is None]
        if missing:
            raise UsageError("missing: " + ", ".join("--" + name.replace("_", "-") for name in missing))
        for path in build(args):
            print("wrote %s" % path)
    except UsageError as e:
        print("make-installer: --manifest: %s" % e, file=sys.stderr)
        return 2
    except Failure as e:
        print("make-installer: --manifest: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
