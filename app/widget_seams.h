#pragma once
// Installs the window layer's real modal boxes behind the message-box and
// conversion-error seams, and the program's exit behind the end-program
// seam. Idempotent; every GameWindow calls it.
void installWidgetSeams();
