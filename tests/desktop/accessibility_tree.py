#!/usr/bin/python3
# Walks Rampolo's window through the real accessibility bus, as a screen
# reader would, and checks names, roles and one row of the table.
# Run by accessibility_tree.sh with the program already started on the profile.
import sys
import time

import pyatspi

PROFILE = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok     " if ok else "FAILED ") + what)
    if not ok:
        failures.append(what)


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "rampolo":
            return app
    return None


app = None
deadline = time.time() + 30
while time.time() < deadline:
    app = find_app()
    # The window is there once the table holds the profile's rows.
    if app is not None and any(n.getRoleName() == "table" and n.queryTable().nRows == 256 for n, _ in walk(app)):
        break
    time.sleep(0.2)
check(app is not None, "the program is on the accessibility bus as 'rampolo'")
if app is None:
    sys.exit(1)

nodes = [n for n, _ in walk(app)]
by_name = {}
for n in nodes:
    by_name.setdefault(n.name, n)

for colour, value in (("Red", "1.44"), ("Green", "1.65"), ("Blue", "2.19")):
    name = colour + " gamma at index 128"
    node = by_name.get(name)
    check(node is not None, "a read-out named '%s'" % name)
    if node is not None:
        check(node.getRoleName() == "label", "%s is a label (is %s)" % (name, node.getRoleName()))
        check(node.description == value, "%s says %s (says %r)" % (name, value, node.description))
        check(node.parent is not None and node.parent.name == "Gamma [128]",
              "%s belongs to the 'Gamma [128]' group" % name)

path = by_name.get("ICC / ICM Profile")
paths = [n for n in nodes if n.name == "ICC / ICM Profile"]
line = next((n for n in paths if n.description == PROFILE), None)
check(line is not None, "the path line is named 'ICC / ICM Profile' and tells the path")
if line is not None:
    labelled = any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY for r in line.getRelationSet())
    check(labelled, "the path line is labelled by its caption")

tables = [n for n in nodes if n.getRoleName() == "table"]
check(len(tables) == 1 and tables[0].name == "VCGT values", "one table, named 'VCGT values'")
if tables:
    table = tables[0]
    check(table.getState().contains(pyatspi.STATE_FOCUSABLE), "the table can take the keyboard focus")
    t = table.queryTable()
    check(t.nRows == 256 and t.nColumns == 10, "256 rows of 10 columns (%d x %d)" % (t.nRows, t.nColumns))
    headings = [t.getColumnDescription(c) for c in range(t.nColumns)]
    check(headings[0] == "Index" and headings[9] == "B gamma", "headings from Index to B gamma (%s)" % headings)
    row = [t.getAccessibleAt(1, c).name.strip() for c in range(t.nColumns)]
    expected = ["1", "B3", "179", "1.21", "CC", "204", "1.28", "FF", "255", "1.85"]
    check(row == expected, "row 1 reads %s (reads %s)" % (expected, row))

sys.exit(1 if failures else 0)
