#pragma once
// The toolkit objects behind the window classes, named for the shared headers (Qt Widgets).

class QApplication;
class QLabel;
class QMessageBox;
class QObject;
class QStatusBar;
class QWidget;

using TNativeApplication = QApplication;
using TNativeBox = QMessageBox;
using TNativeContext = QObject;
using TNativeControl = QWidget;
using TNativeLoopContext = QObject;
using TNativePanel = QLabel;
using TNativeStatusBar = QStatusBar;
