// Names for a screen reader. A control that shows no text of its own (an edit, a box, a list) is
// named by the label that stands before it, or else above it, as a sighted user reads the window.
#pragma once

class QWidget;

// Names every such control of window that has no accessible name yet, and makes the label its
// buddy. Called once the texts are in the language shown; an editable box's edit gets its name.
void NameControlsByTheirLabels(QWidget* window);
