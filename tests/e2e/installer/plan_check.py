"""Checks a dry run's plan (/PLAN=FILE) against what the same run then left.

  plan_check.py PLAN DRIVE_C show          the plan's DLLs, records, links and
                                           Run value, one a line, for the shell
  plan_check.py PLAN DRIVE_C files         the folder holds the planned files
                                           with their planned sizes, and (a full
                                           install) nothing else but the
                                           install marker
Exit 1 with the differences when they do not match.
"""
import json
import os
import sys


def linux_path(drive_c, windows_path):
    if windows_path[1:3] != ":\\" or windows_path[0].upper() != "C":
        sys.exit("not a path on C: " + windows_path)
    return os.path.join(drive_c, *[p for p in windows_path[3:].split("\\") if p])


def main():
    plan_path, drive_c, what = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(plan_path, encoding="utf-8") as f:
        plan = json.load(f)
    if what == "show":
        for dll in plan["dlls"]:
            print("dll\t" + dll)
        for record in plan["records"]:
            print("record\t" + record)
        for link in plan["links"]:
            print("link\t" + link)
        if plan["run_value"]:
            print("run\t" + plan["run_value"]["key"] + "\t" + plan["run_value"]["data"])
        return
    folder = linux_path(drive_c, plan["folder"])
    deletes_build_ini = "delete build.ini" in plan["finish"]
    planned = {f["path"].replace("\\", "/"): f["bytes"] for f in plan["files"]}
    if deletes_build_ini:
        planned.pop("build.ini", None)
    problems = []
    for path, size in sorted(planned.items()):
        full = os.path.join(folder, path)
        if not os.path.isfile(full):
            problems.append("planned, missing: " + path)
        elif os.path.getsize(full) != size:
            problems.append("%s: %d bytes, planned %d" % (path, os.path.getsize(full), size))
    found = set()
    for base, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(base, name), folder).replace(os.sep, "/"))
    if plan["kind"] != "incremental":
        extra = found - set(planned) - {"uninst.dat"}
        problems += ["not planned, there: " + p for p in sorted(extra)]
    for step in plan["steps"]:
        if step["step"] == "delete files":
            for path in step["files"]:
                if os.path.exists(linux_path(drive_c, path)):
                    problems.append("planned for deletion, still there: " + path)
    if problems:
        sys.exit("\n".join(problems[:20]))


main()
