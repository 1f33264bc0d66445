// The password events' filter among other update handlers: it chains to the one installed before
// it, keeps one installed after it in place, and filters an event raised while it passes one on
// after that one, never in its middle and never unmasked.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

#include <string>
#include <vector>

#include "TPasswordEvents.h"

namespace {

struct Heard {
    std::string Handler;
    QString Text;
};

std::vector<Heard> heard;
QLineEdit* box = nullptr;
// Whether the handler below the filter raises a password event of its own while it takes one.
bool raiseWhileTaking = false;

void RaiseTyped(const QString& Text)
{
    QAccessibleTextInsertEvent typed(box, 0, Text);
    QAccessible::updateAccessibility(&typed);
}

void Record(const char* Handler, QAccessibleEvent* Event)
{
    if (Event->type() == QAccessible::TextInserted && Event->object() == box)
        heard.push_back({Handler, static_cast<QAccessibleTextInsertEvent*>(Event)->textInserted()});
}

void Below(QAccessibleEvent* Event)
{
    Record("below", Event);
    if (raiseWhileTaking && Event->type() == QAccessible::TextInserted) {
        raiseWhileTaking = false;
        RaiseTyped(QStringLiteral("xy"));
    }
}

void Above(QAccessibleEvent* Event)
{
    Record("above", Event);
    TPasswordEvents::Update(Event);
}

class PasswordEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QAccessible::isActive());
        edit.setEchoMode(QLineEdit::Password);
        box = &edit;
        heard.clear();
        // The handlers as the program leaves them come back after the test.
        original_ = QAccessible::installUpdateHandler(nullptr);
    }
    void TearDown() override
    {
        QAccessible::installUpdateHandler(nullptr);
        TPasswordEvents::Install();
        QAccessible::installUpdateHandler(original_);
        box = nullptr;
    }

private:
    QLineEdit edit;

protected:
    const QString mask =
        QString(1, QChar(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit)));

private:
    QAccessible::UpdateHandler original_ = nullptr;
};

TEST_F(PasswordEventsTest, ChainsToTheHandlerBeforeAndFiltersWhatItRaisesAfterTheEvent)
{
    QAccessible::installUpdateHandler(Below);
    TPasswordEvents::Install();
    raiseWhileTaking = true;
    RaiseTyped(QStringLiteral("abc"));
    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[0].Handler, "below");
    EXPECT_EQ(heard[0].Text, mask.repeated(3));
    // Raised while the first was taken: it comes after it, masked.
    EXPECT_EQ(heard[1].Handler, "below");
    EXPECT_EQ(heard[1].Text, mask.repeated(2));
}

TEST_F(PasswordEventsTest, AHandlerInstalledAfterStaysInPlace)
{
    struct Case {
        const char* name;
        QAccessible::UpdateHandler below; // nullptr: the platform's bridge
    };
    const Case kCases[] = {{"above the bridge", nullptr}, {"above another handler", Below}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        QAccessible::installUpdateHandler(c.below);
        TPasswordEvents::Install();
        EXPECT_EQ(QAccessible::installUpdateHandler(Above), TPasswordEvents::Update);
        RaiseTyped(QStringLiteral("secret"));
        // Still on top after the event went through the filter below it.
        EXPECT_EQ(QAccessible::installUpdateHandler(Above), Above);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front().Handler, "above");
        for (size_t i = 1; i < heard.size(); ++i) EXPECT_EQ(heard[i].Text, mask.repeated(6)) << heard[i].Handler;
        EXPECT_EQ(heard.size(), c.below != nullptr ? 2U : 1U);
        QAccessible::installUpdateHandler(nullptr);
    }
}

} // namespace
