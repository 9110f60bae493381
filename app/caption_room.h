#pragma once
// How wide a caption (a label's or a check box's text) may grow: up to the
// next control on its row and the inside of its parent's frame.
class QWidget;

int captionRoom(const QWidget *caption);
