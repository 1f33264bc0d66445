#include "TApplication.h"

#include "TerminationRequest.h"
#include "TThread.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdio>
#include <filesystem>

namespace {

AnsiString ProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? AnsiString("kelvara") : path.string();
}

QString FromLocal(const AnsiString& Text) { return QString::fromLocal8Bit(Text.data(), qsizetype(Text.size())); }

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {32, 64, 256}) icon.addFile(QStringLiteral(":/kelvara/kelvara-%1.png").arg(size));
    return icon;
}

} // namespace

TApplication::TApplication() : TComponent(nullptr), programPath_(ProgramPath())
{
    argv_[0] = programPath_.data();
    const AnsiString fileName = std::filesystem::path(programPath_).filename().string();
    Title_ = fileName.substr(0, fileName.find('.'));
}

TApplication::~TApplication()
{
    while (!forms_.empty()) {
        OwnedForm last = std::move(forms_.back());
        forms_.pop_back();
        last.Form.reset();
        last.ClearReference();
    }
}

void TApplication::Initialize()
{
    if (QCoreApplication::instance() == nullptr) platformApplication_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("kelvara"));
    // Only the main form's closing ends the loop, not the last window (an exception box) closing.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::AddForm(std::unique_ptr<TForm> Form, std::function<void()> ClearReference)
{
    if (MainForm_ == nullptr) MainForm_ = Form.get();
    forms_.push_back({std::move(Form), std::move(ClearReference)});
}

void TApplication::Run()
{
    if (MainForm_ == nullptr) return;
    // A termination request closes the main window as the user would, settings and all.
    std::unique_ptr<QSocketNotifier> termination;
    if (const int fd = TerminationRequest::Install(); fd >= 0) {
        termination = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, [this, notifier = termination.get()] {
            notifier->setEnabled(false);
            if (MainForm_ != nullptr) MainForm_->Close();
        });
    }
    MainForm_->Show();
    QApplication::exec();
    // A receive thread blocked in its hand-off must not wait for a loop that has ended.
    TThread::CancelPendingHandOffs();
}

void TApplication::FormClosed(TForm* Form)
{
    if (Form == MainForm_) QCoreApplication::quit();
}

AnsiString TApplication::MessageText(const Exception& E)
{
    AnsiString text = E.Message;
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) text += '.';
    return text;
}

void TApplication::ShowException(const Exception& E)
{
    // Nobody is there to answer a box once the program has been asked to end.
    if (TerminationRequest::Requested()) return;
    if (OnException) {
        OnException(E);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", Title_.c_str(), MessageText(E).c_str());
        return;
    }
    QWidget* parent = MainForm_ != nullptr && MainForm_->Visible() ? MainForm_->Handle() : nullptr;
    QMessageBox box(QMessageBox::Critical, FromLocal(Title_), FromLocal(MessageText(E)), QMessageBox::Ok, parent);
    box.exec();
}

void TApplication::HandleException(std::exception_ptr Error) noexcept
{
    try {
        try {
            std::rethrow_exception(Error);
        } catch (const EAbort&) {
        } catch (const Exception& E) {
            ShowException(E);
        } catch (...) {
            ShowException(Exception(""));
        }
    } catch (...) {
        std::fprintf(stderr, "%s: the exception box failed\n", Title_.c_str());
    }
}
