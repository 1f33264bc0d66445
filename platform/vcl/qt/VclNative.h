#pragma once
// The toolkit objects behind the window classes, named for the shared headers (Qt Widgets).

class QApplication;
class QLabel;
class QMessageBox;
class QObject;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

using TNativeApplication = QApplication;
using TNativeBox = QMessageBox;
using TNativeContext = QObject;
using TNativeControl = QWidget;
using TNativeLoopContext = QObject;
using TNativeLines = QPlainTextEdit;
using TNativePanel = QLabel;
using TNativeStatusBar = QStatusBar;
