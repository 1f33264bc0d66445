/*
 * Starts Orca with a debug log and turns that log into two growing lists, its lines and the
 * utterances parsed from them. There is no reader thread: the lists grow only when ReadLog runs,
 * which the public methods that use them call first. The two waits poll it every 20 ms until a
 * match or the deadline. The constructor already relies on this, as it waits for a line of the log
 * before it sets ready_.
 */
#include "OrcaSession.h"

#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* Name)
{
    const char* value = std::getenv(Name);
    // A std::string must not be built from null, so an unset variable reads like an empty one.
    return value != nullptr ? value : "";
}

void WriteFile(const std::filesystem::path& Path, const std::string& Content)
{
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Content;
}

// "HH:MM:SS.ffffff - SPEECH OUTPUT: 'text'{voice}" (or 'text'[{voice}], or 'key ' {voice}).
bool ParseUtterance(const std::string& Line, Utterance& Out)
{
    static const std::string kMark = " - SPEECH OUTPUT: '";
    const size_t mark = Line.find(kMark);
    // The time stamp takes 15 characters, and the fixed offsets below count on all of them.
    if (mark == std::string::npos || mark < 15) return false;
    const int hours = std::atoi(Line.substr(0, 2).c_str());
    const int minutes = std::atoi(Line.substr(3, 2).c_str());
    // "01:02:03.500000" gives 3600 + 120 + 3.5 = 3723.5.
    Out.Seconds = hours * 3600.0 + minutes * 60.0 + std::atof(Line.substr(6, mark - 6).c_str());
    std::string text = Line.substr(mark + kMark.size());
    // The text ends at the quote before the voice; an utterance of several lines goes on in the
    // lines after, which are left out.
    for (size_t end = text.rfind('\''); end != std::string::npos && end > 0; end = text.rfind('\'', end - 1)) {
        const std::string_view rest = std::string_view(text).substr(end + 1);
        // Quotes inside the voice are passed over on the way back: in OPEN'{'rate': 50} the two
        // around rate have no brace or bracket after them, the one after OPEN has, so OPEN is
        // left.
        if (rest.rfind('{', 0) == 0 || rest.rfind('[', 0) == 0 || rest.rfind(" {", 0) == 0) {
            text.resize(end);
            break;
        }
    }
    Out.Text = text;
    return true;
}

} // namespace

OrcaSession::OrcaSession()
{
    const std::string session = Env("KELVARA_SESSION_DIR");
    // Nothing is written or started then, and ready_ stays false.
    if (session.empty()) return;
    dir_ = session + "/orca";
    logPath_ = dir_ + "/debug.log";
    std::filesystem::create_directories(dir_ + "/prefs");
    // Speech goes to no sound device: the session has none, and the reader waits for its speech.
    WriteFile(Env("XDG_CONFIG_HOME") + "/speech-dispatcher/speechd.conf",
              "AudioOutputMethod \"libao\"\n"
              "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
              "DefaultModule espeak-ng\n");
    WriteFile(Env("HOME") + "/.libao", "default_driver=null\n");
    process_.setProgram(QStringLiteral(ORCA_LAUNCHER));
    process_.setArguments({QString::fromStdString(dir_ + "/prefs"), QString::fromStdString(logPath_)});
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start();
    ready_ = process_.waitForStarted() && WaitForLog("ORCA: Starting registry");
}

OrcaSession::~OrcaSession()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

void OrcaSession::ReadLog()
{
    std::ifstream log(logPath_, std::ios::binary);
    if (!log) return;
    // The log is opened anew on each call, so reading resumes behind the bytes already taken.
    log.seekg(readBytes_);
    std::string chunk((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    readBytes_ += static_cast<long long>(chunk.size());
    // A chunk may end in the middle of a line; the tail waits here for its line feed, so that no
    // line is parsed in halves.
    partial_ += chunk;
    size_t start = 0;
    for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n', start)) {
        std::string line = partial_.substr(start, end - start);
        start = end + 1;
        Utterance utterance;
        if (ParseUtterance(line, utterance)) spoken_.push_back(utterance);
        logLines_.push_back(std::move(line));
    }
    partial_.erase(0, start);
}

// A later read may add to the vector and move its elements: keep indexes across calls, not
// references to an utterance.
const std::vector<Utterance>& OrcaSession::Spoken()
{
    ReadLog();
    return spoken_;
}

int OrcaSession::WaitFor(size_t From, const std::function<bool(const std::string&)>& Wanted,
                         std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    // Kept across the polls, so Wanted sees an utterance once at most.
    size_t next = From;
    for (;;) {
        ReadLog();
        for (; next < spoken_.size(); ++next)
            if (Wanted(spoken_[next].Text)) return int(next);
        // Tested after the read, so even a zero Timeout looks at the log once.
        if (Clock::now() >= deadline) return -1;
        QThread::msleep(20);
    }
}

bool OrcaSession::WaitForLog(const std::string& Text, std::chrono::milliseconds Timeout)
{
    const auto deadline = Clock::now() + Timeout;
    // From the first line on: text logged before the call counts as well.
    size_t next = 0;
    for (;;) {
        ReadLog();
        for (; next < logLines_.size(); ++next)
            if (logLines_[next].find(Text) != std::string::npos) return true;
        if (Clock::now() >= deadline || process_.state() == QProcess::NotRunning) return false;
        QThread::msleep(20);
    }
}

std::string OrcaSession::Transcript(size_t From)
{
    ReadLog();
    std::string text;
    for (size_t i = From; i < spoken_.size(); ++i) text += "  '" + spoken_[i].Text + "'\n";
    return text;
}
