#pragma once
// The toolkit objects behind the window classes, named for the shared headers (Qt Widgets).

class QApplication;
class QLabel;
class QObject;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

using TNativeApplication = QApplication;
using TNativeContext = QObject;
using TNativeControl = QWidget;
using TNativeLines = QPlainTextEdit;
using TNativePanel = QLabel;
using TNativeStatusBar = QStatusBar;
