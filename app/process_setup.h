#pragma once

// Settings the process needs before its QApplication exists.
void prepareProcess();
