#!/usr/bin/env python3
"""The one definition of vantro-cli's subcommands and options is the program's own (its --help);
the man page's synopsis and the bash, zsh and fish completions must name exactly the same
subcommands and long options, and every manual page must format without a groff warning and
carry a date.

    check_options.py VANTRO_CLI SOURCE_DIR BUILD_DIR
"""
import glob
import os
import re
import subprocess
import sys

GLOBAL_EVERYWHERE = {"--help", "--ini", "--quiet"}  # taken before and after the subcommand


def run_help(cli, *args):
    return subprocess.run([cli, *args, "--help"], check=True, capture_output=True, text=True).stdout


def section_items(text, section_name, pattern):
    """The first group of `pattern` on each line of the help's section `section_name`."""
    items, section = [], None
    for line in text.splitlines():
        if re.match(r"^\S.*:$", line):
            section = line[:-1]
            continue
        if section == section_name:
            m = re.match(pattern, line)
            if m:
                items.append(m.group(1))
    return items


def help_options(text):
    return set(section_items(text, "Options", r"^  (?:-\w,)?(--[\w-]+)"))


def help_subcommands(text):
    return section_items(text, "Subcommands", r"^  (\w[\w-]*)\s")


def long_options(text):
    return set(re.findall(r"(?<![\w-])--[a-z][\w-]*", text))


def man_synopsis(page):
    text = open(page, encoding="utf-8").read().replace("\\-", "-")
    synopsis = text.split(".SH SYNOPSIS\n", 1)[1].split("\n.SH ", 1)[0]
    per, current, everywhere = {}, None, set()
    for line in synopsis.splitlines():
        m = re.match(r"^\.B vantro-cli(?: (\w+))?$", line)
        if m:
            current = m.group(1) or ""
            per.setdefault(current, set())
            continue
        if line.startswith("Every subcommand also takes"):
            current = "*"
        if line in (".br", ".PP"):
            current = None
            continue
        if current == "*":
            everywhere |= long_options(line)
        elif current is not None:
            per[current] |= long_options(line)
    # The global options section names what the program takes before a subcommand.
    section = text.split(".SH GLOBAL OPTIONS\n", 1)[1].split("\n.SH ", 1)[0]
    per[""] |= long_options("\n".join(l for l in section.splitlines() if l.startswith((".B", ".TP"))))
    return per, everywhere


def bash_completion(path):
    text = open(path, encoding="utf-8").read()
    subs = re.search(r'local subcommands="([^"]*)"', text).group(1).split()
    shared = {name: set(value.split()) for name, value in re.findall(r'local (\w+_options)="([^"]*)"', text)}
    per = {}
    for sub, value in re.findall(r'^\s+("?[\w]*"?)\) options="([^"]*)"', text, re.M):
        options = set()
        for word in value.split():
            options |= shared[word[1:]] if word.startswith("$") else {word}
        per[sub.strip('"')] = options
    return subs, per


def zsh_completion(path):
    text = open(path, encoding="utf-8").read()
    arrays = {name: long_options(body) for name, body in re.findall(r"local -a (\w+)=\((.*?)\n  \)", text, re.S)}
    subs = [m for m in re.findall(r"^\s+'(\w+):", arrays and text.split("local -a subcommands=(", 1)[1].split(")", 1)[0], re.M)]

    def expand(body):
        options = long_options(re.sub(r"\$\w+", "", body))
        for name in re.findall(r"\$(\w+)", body):
            options |= arrays.get(name, set())
        return options

    per = {"": expand(text.split("_arguments -C", 1)[1].split("case $state", 1)[0])}
    argument = text.split("    argument)", 1)[1]
    for sub, body in re.findall(r"^        (\w+)\)\n(.*?);;", argument, re.S | re.M):
        per[sub] = expand(body)
    return subs, per


def fish_completion(path, subs):
    text = open(path, encoding="utf-8").read()
    declared = re.search(r"^set -l subcommands (.*)$", text, re.M).group(1).split()
    per = {sub: set() for sub in [""] + declared}
    for line in text.splitlines():
        if not line.startswith("complete -c vantro-cli"):
            continue
        names = {"--" + n for n in re.findall(r" -l ([\w-]+)", line)}
        if not names:
            continue
        condition = re.search(r"-n (['\"])(.*?)\1", line)
        if condition is None:
            targets = per.keys()
        elif condition.group(2).startswith("not __fish_seen_subcommand_from"):
            targets = [""]
        else:
            targets = condition.group(2).split()[1:]
        for target in targets:
            per[target] |= names
    return declared, per


def main():
    cli, source, build = sys.argv[1:4]
    faults = []
    top = run_help(cli)
    subs = help_subcommands(top)
    wanted = {"": help_options(top)}
    for sub in subs:
        wanted[sub] = help_options(run_help(cli, sub)) | GLOBAL_EVERYWHERE

    man, everywhere = man_synopsis(os.path.join(source, "cli/vantro-cli.1"))
    bash_subs, bash = bash_completion(os.path.join(source, "dist/vantro-cli.bash"))
    zsh_subs, zsh = zsh_completion(os.path.join(source, "dist/_vantro-cli"))
    fish_subs, fish = fish_completion(os.path.join(source, "dist/vantro-cli.fish"), subs)
    for sub in man:
        if sub:
            man[sub] |= everywhere
    sources = {"the man page's synopsis": (list(k for k in man if k), man),
               "the bash completion": (bash_subs, bash), "the zsh completion": (zsh_subs, zsh),
               "the fish completion": (fish_subs, fish)}
    for what, (their_subs, options) in sources.items():
        if sorted(their_subs) != sorted(subs):
            faults.append("%s names the subcommands %s, the program %s" % (what, sorted(their_subs), sorted(subs)))
        for sub in [""] + subs:
            have = options.get(sub, set())
            if have != wanted[sub]:
                faults.append("%s, %s: missing %s, extra %s" % (
                    what, sub or "before a subcommand", sorted(wanted[sub] - have) or "none",
                    sorted(have - wanted[sub]) or "none"))

    # Every manual page: a date, and no groff warning at the widths terminals show.
    pages = [p for p in glob.glob(os.path.join(source, "**/*.[1-8]"), recursive=True)
             if "/build/" not in p and "/.git/" not in p]
    for page in sorted(pages):
        name = os.path.relpath(page, source)
        # The page as built (configured with the version and the date), else the source.
        built = glob.glob(os.path.join(build, "**", os.path.basename(page)), recursive=True)
        formatted = built[0] if built else page
        th = next(l for l in open(formatted, encoding="utf-8") if l.startswith(".TH"))
        fields = [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', th)]
        if len(fields) < 4 or not re.fullmatch(r"\d{4}-\d{2}-\d{2}", fields[3]):
            faults.append("%s: no date (YYYY-MM-DD) on its .TH line" % name)
        for width in ("65n", "80n"):
            result = subprocess.run(["groff", "-ww", "-man", "-Tutf8", "-rLL=" + width, formatted],
                                    capture_output=True, text=True)
            if result.stderr:
                faults.append("%s at %s: %s" % (name, width, result.stderr.strip()))

    # Each completion reads as its shell's own syntax.
    for shell, path in (("bash", "dist/vantro-cli.bash"), ("zsh", "dist/_vantro-cli"), ("fish", "dist/vantro-cli.fish")):
        result = subprocess.run([shell, "-n", os.path.join(source, path)], capture_output=True, text=True)
        if result.returncode != 0:
            faults.append("%s: %s" % (path, result.stderr.strip()))

    for fault in faults:
        print("check_options: " + fault)
    print("check_options: %d subcommands, %d manual pages checked" % (len(subs), len(pages)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
