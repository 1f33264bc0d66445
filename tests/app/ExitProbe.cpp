// The program's own entry routine, watched by a test in another process: it reports on standard
// output when the main window has been shown ("window") and when an exception box is up ("box "
// and its text), and takes commands on standard input as a user would act: "close" clicks the
// window's close button, "open PORT" presses OPEN towards 127.0.0.1:PORT.

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

#include <string>

#include "EntryRoutine.h"
#include "Unit1.h"

namespace {

void Report(const std::string& Line)
{
    const std::string text = Line + "\n";
    [[maybe_unused]] auto n = ::write(STDOUT_FILENO, text.data(), text.size());
}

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

void Act(const std::string& Command)
{
    if (Command == "close") {
        // As the window system delivers a click on the close button.
        QCloseEvent click;
        QCoreApplication::sendEvent(Form1->Handle()->windowHandle(), &click);
    } else if (Command.rfind("open ", 0) == 0) {
        Form1->Edit1->SetText("127.0.0.1");
        Form1->Edit2->SetText(Command.substr(5));
        Form1->Button1->Click();
    }
}

void TakeCommands(QWidget* Window)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, Window);
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        static std::string pending;
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);
            return;
        }
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            // From the loop itself, as a click would come.
            QTimer::singleShot(0, [command] { Act(command); });
        }
    });
}

} // namespace

int main()
{
    return RunEntryRoutine([](TForm1& Window) {
        qApp->installEventFilter(new ShowWatcher(Window.Handle()));
        TakeCommands(Window.Handle());
    });
}
