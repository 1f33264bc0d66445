#include "FirstPaintExit.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void End(int Code)
{
    std::fflush(nullptr);
    // Start-up ends here; tearing the window down would only add noise to the measurement.
    std::_Exit(Code);
}

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // The window and its children are painted and flushed in one pass; a zero timer
            // fires only after that pass has ended.
            QTimer::singleShot(0, [] { End(0); });
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool seen_ = false;
};

} // namespace

void ExitAfterFirstPaint(QWidget* Window)
{
    Window->installEventFilter(new FirstPaint(Window));
    QTimer::singleShot(10000, [] {
        std::fprintf(stderr, "no paint within 10 s\n");
        End(2);
    });
}
