#pragma once
// Whether assistive technology (a screen reader, a magnifier) is reading the
// desktop, as the accessibility bus tells it. The page reads it at start:
// the live preview then keeps its hidden markup in the accessibility tree,
// so that what a screen reader reads and the caret it reports are the
// document's own.

namespace tolvane::shell {

bool assistive_technology_active();

}  // namespace tolvane::shell
