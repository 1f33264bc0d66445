#pragma once
// What a screen reader gets of a form's window: a frame, named by its caption, so that a reader
// finds the window's title and, inside it, its status bar. The toolkit's own interface for a plain
// widget window is a filler without a title. All methods: main thread.

#include <QAccessibleWidget>

class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(QWidget* Window);

    // Makes the interface of a form's window (a window that is a plain widget, not a dialog or
    // message box) and nothing for any other object, for QAccessible::installFactory.
    static QAccessibleInterface* Factory(const QString& ClassName, QObject* Object);
};
