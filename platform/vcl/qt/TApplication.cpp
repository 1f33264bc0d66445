#include "TApplication.h"

#include "TThread.h"
#include "TerminationRequest.h"
#include "TextConversion.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {32, 64, 256}) icon.addFile(QStringLiteral(":/kelvara/kelvara-%1.png").arg(size));
    return icon;
}

} // namespace

AnsiString TApplication::ProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString("kelvara") : path.string();
}

std::unique_ptr<QObject, TApplication::NativeDeleter> TApplication::NewLoopContext()
{
    return std::unique_ptr<QObject, NativeDeleter>(std::make_unique<QObject>().release());
}

void TApplication::NativeDeleter::operator()(QApplication* Application) const
{
    std::default_delete<QApplication>()(Application);
}

void TApplication::NativeDeleter::operator()(QObject* Context) const { std::default_delete<QObject>()(Context); }

void TApplication::Initialize()
{
    if (QCoreApplication::instance() == nullptr)
        platformApplication_.reset(std::make_unique<QApplication>(argc_, argv_).release());
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvara"));
    // Only the main form's closing ends the loop, not the last window (an exception box) closing.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::Run()
{
    if (mainForm_ == nullptr) return;
    std::unique_ptr<QSocketNotifier> termination;
    if (const int fd = TerminationRequest::Install(); fd >= 0) {
        termination = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, [this, notifier = termination.get()] {
            // The pipe stays readable: one request is all it takes.
            notifier->setEnabled(false);
            Terminate();
        });
    }
    mainForm_->Show();
    QApplication::exec();
    // A receive thread blocked in its hand-off must not wait for a loop that has ended.
    TThread::CancelPendingHandOffs();
}

void TApplication::CloseBoxes()
{
    // ShowException resumes the termination request once the outermost box has gone.
    for (QMessageBox* box : openBoxes_) box->done(QMessageBox::Ok);
}

// Not quit(), which asks every window to close again and gives up when one refuses.
// Closing the window would destroy it behind the handler that showed the box.
bool TApplication::ClosesUnderOpenBoxes() { return false; }

void TApplication::EndLoop() { QCoreApplication::exit(0); }

void TApplication::FormClosed(TForm* Form)
{
    if (Form == mainForm_) QCoreApplication::quit();
}

void TApplication::ShowBox(const AnsiString& Text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), Text.c_str());
        return;
    }
    QWidget* parent = mainForm_ != nullptr && mainForm_->Visible() ? mainForm_->Handle() : nullptr;
    QMessageBox box(QMessageBox::Critical, ToQString(title_), ToQString(Text), QMessageBox::Ok, parent);
    openBoxes_.push_back(&box);
    box.exec();
    openBoxes_.pop_back();
    if (terminationRequested_ && openBoxes_.empty()) QTimer::singleShot(0, context_.get(), [this] { Terminate(); });
}
