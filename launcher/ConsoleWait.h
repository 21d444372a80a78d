#ifndef BRIXHOLD_LAUNCHER_CONSOLEWAIT_H
#define BRIXHOLD_LAUNCHER_CONSOLEWAIT_H

// Keeping a failure on screen when the launcher was started by a double-click.

// Once a failure has been printed: where the launcher is alone on a console of its own
// that someone can see, asks for Enter and waits for it, or for the console to close,
// before the window closes with the launcher. Elsewhere it prints nothing and returns
// at once.
void KeepFailureOnScreen();

#endif
