#pragma once
// The probes' shared exit rule, so both programs stop at the same point of their start-up.

class QWidget;

// Ends the process with exit code 0 once Window has had its first paint and that paint has been
// flushed to the screen; with exit code 2 if that has not happened after ten seconds.
void ExitAfterFirstPaint(QWidget* Window);
