#ifndef BRIXHOLD_LAUNCHER_CONSOLEWAIT_H
#define BRIXHOLD_LAUNCHER_CONSOLEWAIT_H

// Keeping a failure on screen when the launcher was started by a double-click.

// Once a failure has been printed: where the launcher is alone on a console window of
// its own, asks for Enter and waits for it before the window closes with the launcher;
// closing the window or Ctrl+C ends the process with exitStatus. Elsewhere it prints
// nothing and returns at once.
void KeepFailureOnScreen(int exitStatus);

#endif
