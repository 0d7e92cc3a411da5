#pragma once

// Registers the window of every command of the main window with the window catalogue.
// The program calls it once at start-up; a later window is one more line in it.
void registerWindows();
