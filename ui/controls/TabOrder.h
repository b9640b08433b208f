#pragma once

class QWidget;

namespace ulv {

// Sets the Tab order of the window's controls to their reading order: rows top
// to bottom (controls whose tops lie within a few pixels share a row), each
// row left to right. For dialogs laid out by hand, whose creation order (the
// default Tab order) follows no row.
void OrderTabsByPosition(QWidget* window);

} // namespace ulv
