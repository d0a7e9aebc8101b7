// What the window tells screen readers beyond the controls' own texts: the prompts as the
// names of the boxes beside them, names for the pictures and the link icon, and the window's
// controls in the form's reading order. GUI thread only.
#pragma once

#include <QWidget>

namespace brenvik {

// Buddies, accessible names and descriptions from the form description, for the controls
// among `window`'s descendants.
void DescribeForScreenReaders(QWidget* window);

// From now on, every brenvik::MainWindow gives its children to screen readers in the form's
// reading order (layout::kWindowReadingOrder), whatever their stacking. Once per process is
// enough; later calls do nothing.
void UseFormReadingOrder();

}  // namespace brenvik
