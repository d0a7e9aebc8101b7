// What the window tells screen readers beyond the controls' own texts, as the core describes
// it (lookup/accessible_form.h): the prompts as the names of the boxes beside them, the
// pictures as images with names (a hero described by its result line), the link icon as a
// link that the press action follows, the groups named by their captions, the window and its
// groups read in the form's reading order (the game lines inside the games group), and the
// hidden hero collector met by no reader. GUI thread only.
#pragma once

#include <QWidget>

namespace brenvik {

// Buddies, accessible names and descriptions from the form description, for the controls
// among `window`'s descendants.
void DescribeForScreenReaders(QWidget* window);

// From now on, every brenvik::MainWindow and its controls are given to screen readers as the
// core describes them: roles, names, and each container's children in reading order whatever
// their stacking or widget parent; a brenvik::TeamWindow is a window of its own (its controls
// are Qt's own, named from lookup/team_view.h). Once per process is enough; later calls do
// nothing.
void UseFormReadingOrder();

}  // namespace brenvik
