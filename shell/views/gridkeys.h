// Keys in the editing grids: a key pressed with Alt, Ctrl or Meta is a
// command (a button's or menu's accelerator), never text for a cell, whether
// the cell is being typed into or not. Check-box cells draw their box centred.
#pragma once

class QAbstractItemView;

namespace nuv {

// Keeps accelerators out of the cells of `view` and out of the editors it opens.
void KeepAcceleratorsOutOfCells(QAbstractItemView* view);

// Draws the check boxes of `view`'s checkable cells in the middle of the cell
// (a click anywhere in the cell toggles it).
void CentreCheckBoxes(QAbstractItemView* view);

}  // namespace nuv
