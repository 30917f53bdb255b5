#!/usr/bin/python3
# The accessibility tree of the running editor as assistive technology sees
# it over AT-SPI, printed as JSON: each node's role, name, description, its
# selected and focused states and, for text nodes, the text and the caret.
import json
import sys

import pyatspi

STATES = {'selected': pyatspi.STATE_SELECTED, 'focused': pyatspi.STATE_FOCUSED}


def node(acc, depth):
    out = {'role': acc.getRoleName(), 'name': acc.name or '', 'description': acc.description or ''}
    states = acc.getState()
    out.update({key: states.contains(state) for key, state in STATES.items()})
    try:
        text = acc.queryText()
        out['text'] = text.getText(0, -1)
        out['caret'] = text.caretOffset
    except NotImplementedError:
        pass
    if depth < 60:
        out['children'] = [node(child, depth + 1) for child in acc if child is not None]
    return out


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else 'tolvane'
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            print(json.dumps(node(app, 0)))
            return
    print('null')


main()
