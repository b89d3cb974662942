// Whether the texts of a window fit their controls, and the widening that makes them fit. The
// windows are laid out for the Chinese texts; English ones are longer, so a control that cuts its
// text is widened and whatever stands to its right moves along, the window growing with it.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Each text of root and its descendants that its control cuts: "name: text" (labels, buttons,
// check boxes, group box titles, combo box items, edit placeholders, column headers). Empty when
// everything fits. Blanks around a text may be cut; its letters may not.
QStringList CutTexts(const QWidget* root);

// The least width at which widget shows its own text (or its items) uncut; its width when it has
// no text of its own to measure.
int WidthForText(const QWidget* widget);

// Widens the controls of container (placed by hand, without a layout), and those of the hand-placed
// group boxes and panels inside it, until every text fits: a control grows by what it lacks and
// every control that starts to its right moves by as much. Returns how much wider container must
// become to hold its controls with its old right margin (0 when nothing grew); resizing it is the
// caller's.
int WidenToFit(QWidget* container);
