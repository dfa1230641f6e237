#pragma once
// Whether the texts of a widget tree fit their widgets.

#include <QStringList>

class QWidget;

namespace textfit {

// One line per text that does not fit: a line wider than its label or
// button, or wrapped lines taller than it. Widgets hidden within the tree and
// buttons that draw only their pictures are skipped.
QStringList misfits(QWidget* top);

// One line per pair of shown children of parent that overlap, and per shown
// child that reaches outside it.
QStringList overlaps(QWidget* parent);

}  // namespace textfit
