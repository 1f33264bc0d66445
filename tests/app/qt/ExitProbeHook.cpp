/*
 * Lets another process follow and steer the program through its standard streams and events. An
 * event filter reports when the window or a message box is shown, and a notifier on standard input
 * cuts what arrives into lines and passes each to Act. Both are children of the window's widget
 * and work from the Qt event loop.
 */
#include "ExitProbeHook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <csignal>

#include <unistd.h>

#include "Unit1.h"

namespace {

class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QWidget* Window) : QObject(Window), window_(Window) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(Watched))
                Report("box " + box->text().toStdString());
            else if (Watched == window_)
                Report("window");
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void WatchAndTakeCommands(TForm1& Window, std::function<void(const std::string& Command)> Act)
{
    qApp->installEventFilter(new ShowWatcher(Window.Handle()));
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, Window.Handle());
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, Act = std::move(Act)] {
        static std::string pending;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would otherwise fire
            // without pause.
            notifier->setEnabled(false);
            return;
        }
        pending.append(buffer, size_t(n));
        // One read may bring several lines or part of one; an unfinished rest waits in pending.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            // Act runs from the event loop after this handler has returned, so a command that
            // opens a modal box does not hold up reading.
            QTimer::singleShot(0, [Act, command] { Act(command); });
        }
    });
}

void ClickCloseButton(TForm1& Window)
{
    QCloseEvent click;
    QCoreApplication::sendEvent(Window.Handle()->windowHandle(), &click);
}

// Delivered to this thread before raise returns: a program that does not take the signal ends here.
void RequestEndAsFromOutside() { std::raise(SIGTERM); }
