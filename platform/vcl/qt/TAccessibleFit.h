#pragma once
// Keeps each control's accessibility interface of the class that fits it now. The toolkit makes
// a control's interface as the control is made (screen reader or not) and keeps it, while what
// decides the class comes later: where the control is placed (one that lies outside its parent's
// area is offered as not shown) and whether a box masks its characters. An interface that no
// longer fits is dropped, so that the next query makes one that does, both when a control
// changes and when a screen reader turns up after the window was built.
// All methods: main thread.

class QWidget;

class TAccessibleFit {
public:
    // Installs this program's interfaces (form, terminal area, clipped controls, password boxes,
    // the password events' filter), once per process.
    static void Install();
    // Widget has been placed or changed its kind: drops its interface when it no longer fits.
    static void Changed(QWidget* Widget);
};
