/*
 * Speaks with the child over its pipes, one line out for a command and one line of JSON back. The
 * constructor starts it and sends the first command, this process's id; the destructor closes its
 * input and kills it if it has not ended when the wait gives up.
 */
#include "AtspiClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

#include "EventLoop.h"

AtspiClient::AtspiClient()
{
    process_.setProgram(QStringLiteral(ATSPI_CLIENT));
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted()) return;
    const QJsonValue found = Ask("app " + std::to_string(QCoreApplication::applicationPid()));
    found_ = found.toObject().value(QStringLiteral("ok")).toBool();
}

AtspiClient::~AtspiClient()
{
    process_.closeWriteChannel();
    if (!ProcessEventsUntil([this] { return process_.state() == QProcess::NotRunning; })) {
        process_.kill();
        process_.waitForFinished();
    }
}

QJsonValue AtspiClient::Ask(const std::string& Command)
{
    process_.write((Command + "\n").c_str());
    // A child that has ended stops the wait too; the empty line read then parses to no document,
    // hence null.
    if (!ProcessEventsUntil([this] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                            std::chrono::seconds(60)))
        return {};
    const QJsonDocument answer = QJsonDocument::fromJson(process_.readLine());
    if (answer.isArray()) return answer.array();
    if (answer.isObject()) return answer.object();
    return {};
}
