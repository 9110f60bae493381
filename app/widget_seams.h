#pragma once
// Installs the window layer's real modal boxes behind the message-box and
// conversion-error seams. Idempotent; every TForm1 calls it.
void installWidgetSeams();
