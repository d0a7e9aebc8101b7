"""The window as a screen reader meets it: the real brenvik program, its tree read through
AT-SPI (pyatspi, the interface Orca uses) at start and after a found, a not-found and a
failed query on the sample site, checked against what the core describes (the JSON of
accessible-form-dump) and what brenvik-lookup writes for the same query; then the settings
dialog, opened from the right click's menu, its controls and Tab order as the core describes
them; then the team view, opened by its key: a window of its own, its controls' roles, names,
prompts and Tab order, and its table a real table whose headers and cells a reader reads
after a query of a found and a not-found name.

Run by run-under-atspi.sh, which gives it a D-Bus session (the accessibility bus is
started from it on demand); it starts its own virtual X display.

    window_tree_test.py DUMP BRENVIK BRENVIK_LOOKUP SAMPLE_SITE [--print-tree]
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import Atspi, GLib

# The core's role names as AT-SPI's (Qt maps a group box to a panel).
ROLES = {
    "window": pyatspi.ROLE_FRAME,
    "label": pyatspi.ROLE_LABEL,
    "text field": pyatspi.ROLE_TEXT,
    "combo box": pyatspi.ROLE_COMBO_BOX,
    "push button": pyatspi.ROLE_PUSH_BUTTON,
    "image": pyatspi.ROLE_IMAGE,
    "link": pyatspi.ROLE_LINK,
    "grouping": pyatspi.ROLE_PANEL,
    "dialog": pyatspi.ROLE_DIALOG,
    "check box": pyatspi.ROLE_CHECK_BOX,
    "table": pyatspi.ROLE_TABLE,
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def pump(seconds=0.0):
    """Handles the events that have come (state changes), for `seconds` at least."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def wait_for(condition, what, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        pump()
        try:
            value = condition()
        except Exception:  # an object that went away while it was read: ask again
            value = None
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def states(acc):
    return acc.getState()


def spoken(text):
    """A caption as a reader hears it: its lines that hold something, trimmed."""
    return "\n".join(line.strip() for line in text.replace("\r\n", "\n").split("\n") if line.strip())


def relation_targets(acc, relation):
    return [r.getTarget(i) for r in acc.getRelationSet() if r.getRelationType() == relation
            for i in range(r.getNTargets())]


def print_tree(acc, depth=0):
    state = states(acc)
    flags = [name for name, s in (("focusable", pyatspi.STATE_FOCUSABLE), ("sensitive", pyatspi.STATE_SENSITIVE),
                                  ("showing", pyatspi.STATE_SHOWING), ("focused", pyatspi.STATE_FOCUSED))
             if state.contains(s)]
    line = "  " * depth + "[%s] %r" % (acc.getRoleName(), acc.name)
    if acc.description:
        line += " description=%r" % acc.description
    labels = relation_targets(acc, pyatspi.RELATION_LABELLED_BY)
    if labels:
        line += " labelled-by=%r" % labels[0].name
    print(line + " (" + " ".join(flags) + ")")
    for child in children(acc):
        print_tree(child, depth + 1)


class Window:
    """The accessible tree of one brenvik window, by the form's control names."""

    def __init__(self, frame, described):
        self.frame = frame
        self.by_name = {}
        self.walk(frame, described)

    def walk(self, acc, node):
        self.by_name[node["control"]] = acc
        for child, child_node in zip(children(acc), node["children"]):
            self.walk(child, child_node)

    def __getitem__(self, control):
        return self.by_name[control]


def all_nodes(node):
    yield node
    for child in node["children"]:
        yield from all_nodes(child)


def check_tree(acc, node, form, queried, where=""):
    """Role, name, description, prompt, focus and order of `acc` and its children as `node`
    says. Before any query a label's name is its caption in the form; after one, the labels
    the query writes are checked against the lookup's texts instead."""
    where = (where + "/" + (node["control"] or "window")).lstrip("/")
    check(acc.getRole() == ROLES[node["role"]],
          "%s: role %s, not %s" % (where, acc.getRoleName(), node["role"]))
    if node["role"] == "combo box":
        # AT-SPI names a combo box by its current entry; its prompt comes through the relation.
        check(acc.name in form["serverEntries"], "%s: name %r is no server entry" % (where, acc.name))
    elif not (queried and node["control"] in written_labels):
        check(acc.name == node["name"], "%s: name %r, not %r" % (where, acc.name, node["name"]))
    if node["description"]:
        check(acc.description == node["description"],
              "%s: description %r, not %r" % (where, acc.description, node["description"]))
    if node["labelledBy"]:
        labels = relation_targets(acc, pyatspi.RELATION_LABELLED_BY)
        prompt = next(n for n in all_nodes(form["tree"]) if n["control"] == node["labelledBy"])
        check(len(labels) == 1 and labels[0].getRole() == pyatspi.ROLE_LABEL and labels[0].name == prompt["name"],
              "%s: not labelled by its prompt %s" % (where, node["labelledBy"]))
    check(states(acc).contains(pyatspi.STATE_FOCUSABLE) == node["focusable"],
          "%s: focusable is not %s" % (where, node["focusable"]))
    if node["control"]:
        check(states(acc).contains(pyatspi.STATE_SHOWING), where + ": not showing")
    if node["role"] == "combo box":
        return  # its list is the platform's own part
    kids = children(acc)
    check(len(kids) == len(node["children"]),
          "%s: %d children, not %d" % (where, len(kids), len(node["children"])))
    for index, (kid, kid_node) in enumerate(zip(kids, node["children"])):
        check(kid.getIndexInParent() == index, "%s: child %d says it is %d" % (where, index, kid.getIndexInParent()))
        check(kid.parent == acc, "%s: child %d has another parent" % (where, index))
        check_tree(kid, kid_node, form, queried, where)


def find(acc, match, depth=0):
    """The first object under `acc` (itself included) that `match`es, or None."""
    if match(acc):
        return acc
    if depth < 6:
        for child in children(acc):
            found = find(child, match, depth + 1)
            if found is not None:
                return found
    return None


def press(acc):
    action = acc.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))


def focused_child(acc):
    return next((c for c in children(acc) if states(c).contains(pyatspi.STATE_FOCUSED)), None)


def check_settings(app, frame, described, env, show_tree):
    """Opens the settings dialog as a user does (a right click on the window's background,
    then its menu's entry by the keys) and checks every control's role, name, prompt, focus and order and
    the Tab order against the core's description; a bad site saved is said in the note's
    description, and the dialog is cancelled."""
    dialog_node = described["settings"]
    entry = described["settingsEntry"]
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width - 4), str(extents.y + extents.height - 4),
                    "click", "3"], env=env, check=True, timeout=10)
    # Qt keeps popup menus off the accessibility bus: the entry is picked with the keys.
    time.sleep(0.5)
    subprocess.run(["xdotool", "key"] + ["Down"] * (entry["index"] + 1) + ["Return"], env=env, check=True, timeout=10)
    dialog = wait_for(lambda: find(app, lambda a: a.getRole() == ROLES[dialog_node["role"]]
                                   and a.name == dialog_node["name"]), "the settings dialog", 10)
    wait_for(lambda: focused_child(dialog) is not None, "a control of the dialog focused", 10)
    if show_tree:
        print_tree(dialog)
    by_name = check_children("settings", dialog, dialog_node["children"], [])

    # Tab goes round the controls that take the focus in the description's order.
    order = dialog_node["tabOrder"]
    check_tab_order("settings", dialog, by_name, order, env)

    # A bad site saved: the note, named apart from what it says, says it as its description.
    note_node = next(n for n in dialog_node["children"] if n["describedByItsText"])
    edit = next(n for n in dialog_node["children"] if n["role"] == "text field")
    by_name[edit["control"]].queryEditableText().setTextContents("stats.example")
    press(next(by_name[n["control"]] for n in dialog_node["children"] if n["role"] == "push button"
               and n["control"] == order[-2]))
    note = by_name[note_node["control"]]
    wait_for(lambda: note.description, "settings: the note's description saying the site is bad", 10)
    check(note.name == note_node["name"], "settings: the note renamed to %r" % note.name)
    if show_tree:
        print_tree(dialog)
    press(by_name[order[-1]])
    wait_for(lambda: find(app, lambda a: a.getRole() == ROLES[dialog_node["role"]]) is None,
             "the settings dialog closed", 10)


def check_children(where, parent, nodes, entries):
    """`parent`'s children as `nodes` say, in order: role, name (a combo box's is its entry),
    description, prompt, focus; the children by control name."""
    kids = children(parent)
    check(len(kids) == len(nodes), "%s: %d children, not %d" % (where, len(kids), len(nodes)))
    by_name = {}
    for index, (kid, node) in enumerate(zip(kids, nodes)):
        at = where + "/" + node["control"]
        by_name[node["control"]] = kid
        check(kid.getRole() == ROLES[node["role"]], "%s: role %s, not %s" % (at, kid.getRoleName(), node["role"]))
        if node["role"] == "combo box":
            check(kid.name in entries, "%s: name %r is no server entry" % (at, kid.name))
        else:
            check(kid.name == node["name"], "%s: name %r, not %r" % (at, kid.name, node["name"]))
        if node.get("description"):
            check(kid.description == node["description"], "%s: description %r" % (at, kid.description))
        check(kid.getIndexInParent() == index, "%s: says it is child %d" % (at, kid.getIndexInParent()))
        check(states(kid).contains(pyatspi.STATE_FOCUSABLE) == node["focusable"],
              "%s: focusable is not %s" % (at, node["focusable"]))
        check(states(kid).contains(pyatspi.STATE_SHOWING), at + ": not showing")
        if node["labelledBy"]:
            prompt = next(n for n in nodes if n["control"] == node["labelledBy"])
            labels = relation_targets(kid, pyatspi.RELATION_LABELLED_BY)
            check(len(labels) == 1 and labels[0].getRole() == pyatspi.ROLE_LABEL and labels[0].name == prompt["name"],
                  "%s: not labelled by its prompt %s" % (at, node["labelledBy"]))
    return by_name


def check_tab_order(where, parent, by_name, order, env):
    """Tab goes round the controls of `order` in that order, from the first."""
    for step in range(len(order) + 1):
        expected = by_name.get(order[step % len(order)])
        wait_for(lambda: focused_child(parent) == expected, "%s: Tab %d on %s" % (where, step, order[step % len(order)]),
                 5)
        subprocess.run(["xdotool", "key", "Tab"], env=env, check=True, timeout=10)
    pump(0.2)


def check_team_view(app, frame, described, env, show_tree, found):
    """Opens the team view by its key over the main window and checks it as the core
    describes it: a window of its own, its controls and Tab order; then looks a found and a
    not-found name up and reads the table as a reader does, by its table interface: the
    column headers, and the cells of both rows (the found one's level and combat power as
    brenvik-lookup has them)."""
    view_node = described["team"]
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(extents.x + extents.width - 4), str(extents.y + extents.height - 4),
                    "click", "1"], env=env, check=True, timeout=10)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", view_node["openKey"].lower()], env=env, check=True, timeout=10)
    view = wait_for(lambda: next((c for c in children(app) if c.name == view_node["name"]), None), "the team view", 10)
    check(view.getRole() == ROLES[view_node["role"]], "team view: role %s, not %s" % (view.getRoleName(),
                                                                                     view_node["role"]))
    wait_for(lambda: focused_child(view) is not None, "a control of the team view focused", 10)
    if show_tree:
        print_tree(view)
    by_name = check_children("team", view, view_node["children"], described["serverEntries"])
    check_tab_order("team", view, by_name, view_node["tabOrder"], env)

    box = next(by_name[n["control"]] for n in view_node["children"] if n["role"] == "text field")
    button = next(by_name[n["control"]] for n in view_node["children"] if n["role"] == "push button")
    table = next(by_name[n["control"]] for n in view_node["children"] if n["role"] == "table")
    box.queryEditableText().setTextContents(found["name"] + "\n没有这个人")
    press(button)
    cells = table.queryTable()
    column = view_node["columnIndex"]
    states_read = view_node["states"]

    def cell(row, name):
        return cells.getAccessibleAt(row, column[name])

    wait_for(lambda: cells.nRows == 2 and cell(0, "state").name == states_read["found"]
             and cell(1, "state").name == states_read["notFound"], "the team view's two rows filled", 20)
    if show_tree:
        print_tree(table)
    check(cells.nColumns == len(view_node["columns"]), "team table: %d columns" % cells.nColumns)
    for index, caption in enumerate(view_node["columns"]):
        header = cells.getColumnHeader(index)
        check(header is not None and header.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER and header.name == caption,
              "team table: header %d is %r" % (index, header and header.name))
    for row in range(2):
        for index in range(cells.nColumns):
            check(cells.getAccessibleAt(row, index).getRole() == pyatspi.ROLE_TABLE_CELL,
                  "team table: (%d, %d) is no cell" % (row, index))
    check(cell(0, "name").name == found["name"], "team table: found row's name %r" % cell(0, "name").name)
    check(cell(0, "level").name == found["profile"]["level"], "team table: level %r" % cell(0, "level").name)
    check(cell(0, "combatPower").name == found["profile"]["combatPower"],
          "team table: combat power %r" % cell(0, "combatPower").name)
    check(cell(1, "name").name == "没有这个人" and cell(1, "level").name == "",
          "team table: not-found row reads %r, %r" % (cell(1, "name").name, cell(1, "level").name))


# The labels that start empty, for a query to write.
written_labels = set()


def start_display():
    """An Xvfb of our own on a display number it chooses itself (no race with other
    displays being started on the machine); the process and the display's name."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number


def lookup_json(lookup, origin, name):
    out = subprocess.run([lookup, "--json", "--stats-origin", origin, "--image-origin", origin, name],
                         capture_output=True, text=True, timeout=60)
    return json.loads(out.stdout)


def main():
    dump_tool, brenvik, lookup, sample_site = sys.argv[1:5]
    show_tree = "--print-tree" in sys.argv
    site = subprocess.Popen([sample_site, "--port", "0", "--latency-ms", "300"], stdout=subprocess.PIPE, text=True)
    origin = site.stdout.readline().split()[-1].rstrip("/")
    form = json.loads(subprocess.run([dump_tool, origin], capture_output=True, text=True, check=True).stdout)
    tree = form["tree"]
    written_labels.update(n["control"] for n in all_nodes(tree) if n["role"] == "label" and not n["name"])

    # A browser that only writes down what it is asked to open.
    scratch = tempfile.mkdtemp(prefix="brenvik-atspi-")
    opened = os.path.join(scratch, "opened")
    browser = os.path.join(scratch, "xdg-open")
    with open(browser, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % opened)
    os.chmod(browser, 0o755)
    xvfb, display = start_display()
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", DISPLAY=display,
               PATH=scratch + os.pathsep + os.environ["PATH"], XDG_CONFIG_HOME=scratch)
    env.pop("QT_QPA_PLATFORM", None)
    window = subprocess.Popen([brenvik, "--stats-origin", origin, "--image-origin", origin], env=env)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.setCacheMask(Atspi.Cache.NONE)  # every read asks the window itself
        app = wait_for(lambda: next((app for app in desktop if app is not None and app.name == "brenvik"
                                     and app.childCount and app[0].name == tree["name"]), None),
                       "the window on the accessibility bus")
        frame = app[0]
        wait_for(lambda: frame.childCount == len(tree["children"]), "the window's controls")

        # At start: every control where the form reads it.
        check_tree(frame, tree, form, queried=False)
        w = Window(frame, tree)

        # The button announces that it is disabled while a query runs, and again enabled.
        announced = []

        def on_state(event):
            if event.source == w["按钮1"] and event.type.endswith(("enabled", "sensitive")):
                announced.append((event.type.split(":")[-1], event.detail1))

        pyatspi.Registry.registerEventListener(on_state, "object:state-changed")

        def query(name, slow=True):
            """Types `name`, presses the button, and waits until the button has said that it
            was disabled and enabled again. On the slow site the busy button is seen too."""
            announced.clear()
            w["编辑框1"].queryEditableText().setTextContents(name)
            button = w["按钮1"]
            action = button.queryAction()
            action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
            if slow:
                wait_for(lambda: not states(button).contains(pyatspi.STATE_SENSITIVE), "the button disabled", 10)
                check(not states(button).contains(pyatspi.STATE_ENABLED), name + ": the busy button is still enabled")
            for state in ("enabled", "sensitive"):
                wait_for(lambda: (state, 0) in announced and (state, 1) in announced[announced.index((state, 0)):],
                         "%s: the button's %s going off and on announced" % (name, state), 30)
            check(states(button).contains(pyatspi.STATE_SENSITIVE), name + ": the button is not enabled again")

        # A found query: the lines inside the games group, each hero described by its line.
        query("青石过客R2")
        found = lookup_json(lookup, origin, "青石过客R2")
        if show_tree:
            print_tree(frame)
        check_tree(frame, tree, form, queried=True)
        check(w["标签6"].name == found["status"], "found: status %r" % w["标签6"].name)
        check(w["标签4"].name == found["profile"]["powerTitle"], "found: title %r" % w["标签4"].name)
        check("玩家等级：%s级" % found["profile"]["level"] in w["标签3"].name, "found: profile %r" % w["标签3"].name)
        games = next(n for n in all_nodes(tree) if any(c["describedBy"] for c in n["children"]))
        for node in games["children"]:
            if node["describedBy"]:
                line = w[node["describedBy"]]
                game = [n["control"] for n in games["children"] if n["role"] == "label"].index(node["describedBy"])
                check(line.name == found["games"][game]["result"], "found: line %s is %r" % (node["describedBy"], line.name))
                check(w[node["control"]].description == line.name,
                      "found: %s described as %r" % (node["name"], w[node["control"]].description))

        # Not found: the red message a label in the information group.
        query("没有这个人")
        check_tree(frame, tree, form, queried=True)
        check(w["标签3"].getRole() == pyatspi.ROLE_LABEL and w["标签3"].name == spoken(form["messages"]["notFound"]),
              "not found: message %r" % w["标签3"].name)

        # Failed: the site is gone, the red message says why and where.
        site.terminate()
        site.wait(10)
        query("青石过客R2", slow=False)
        check_tree(frame, tree, form, queried=True)
        check(w["标签6"].name == form["messages"]["failed"], "failed: status %r" % w["标签6"].name)
        check(w["标签3"].name == spoken(form["messages"]["refused"]), "failed: message %r" % w["标签3"].name)

        # The link icon opens the author's page by its action.
        link = w[next(n["control"] for n in tree["children"] if n["role"] == "link")]
        action = link.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        wait_for(lambda: os.path.exists(opened), "the author's page opened", 10)
        with open(opened) as f:
            check(f.read().split() == [form["authorPage"]], "the link opened something else")

        check_settings(app, frame, form, env, show_tree)

        # The team view, against the site again at the same address.
        site = subprocess.Popen([sample_site, "--port", origin.rsplit(":", 1)[1]], stdout=subprocess.PIPE, text=True)
        check(site.stdout.readline() != "", "the sample site started again")
        check_team_view(app, frame, form, env, show_tree, found)
    finally:
        window.terminate()
        window.wait(10)
        xvfb.terminate()
        xvfb.wait(10)
        if site.poll() is None:
            site.terminate()
            site.wait(10)
    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("the window's accessible tree is as the form describes it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
