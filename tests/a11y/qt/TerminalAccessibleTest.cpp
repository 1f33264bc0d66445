// The terminal view's accessible text against the store it reads: a client that applies every
// text event to its own copy ends with the text the interface gives, also while the store drops
// its oldest lines for its bound. With the platform's bridge active (as in this suite), the
// events come to the handler installed here in its place.

#include <gtest/gtest.h>

#include <QAccessible>

#include <string>
#include <vector>

#include "TLineStore.h"
#include "TReaderText.h"
#include "TTerminalAccessible.h"
#include "TTerminalView.h"

namespace {

// What a client makes of the events: its own copy of the text.
QString mirror;
int events = 0;

void Apply(QAccessibleEvent* Event)
{
    if (Event->type() == QAccessible::TextInserted) {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(Event);
        mirror.insert(inserted->changePosition(), inserted->textInserted());
        ++events;
    } else if (Event->type() == QAccessible::TextRemoved) {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(Event);
        ASSERT_EQ(mirror.mid(removed->changePosition(), removed->textRemoved().size()), removed->textRemoved());
        mirror.remove(removed->changePosition(), removed->textRemoved().size());
        ++events;
    }
}

class TerminalAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool installed = (QAccessible::installFactory(TTerminalAccessible::Factory), true);
        (void)installed;
        ASSERT_TRUE(QAccessible::isActive());
        previous_ = QAccessible::installUpdateHandler(Apply);
        mirror.clear();
        events = 0;
    }
    void TearDown() override { QAccessible::installUpdateHandler(previous_); }

    static QAccessibleTextInterface* TextOf(TTerminalView& View)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&View);
        return accessible != nullptr ? accessible->textInterface() : nullptr;
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

// The kept lines joined by line feeds, the last ones that fit a reader's bound.
QString Joined(const TLineStore& Store)
{
    QString text;
    for (size_t i = Store.Count(); i > 0; --i) {
        const QString line = QString::fromUtf8(Store.Line(i - 1).data(), qsizetype(Store.Line(i - 1).size()));
        if (i < Store.Count() && text.size() + line.size() + 1 > qsizetype(TReaderText::kMaxUnits)) break;
        text.prepend(i < Store.Count() ? line + QLatin1Char('\n') : line);
    }
    return text;
}

TEST_F(TerminalAccessibleTest, EventsKeepAClientsCopyOfTheTextAcrossDroppedLines)
{
    struct Case {
        const char* name;
        size_t limit;
        int lines;
        int readEvery;    // a reader asks after this many changes
        size_t width = 0; // characters a line holds beyond its number
    };
    const Case kCases[] = {
        {"below the bound, read after every line", 1 << 20, 50, 1},
        {"dropping, read after every line", 4096, 600, 1},
        {"dropping, read now and then", 4096, 600, 37},
        {"dropping more than the reader last saw", 4096, 600, 400},
        {"beyond a reader's bound, read now and then", 64 << 20, 400, 23, 1000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TLineStore store(Utf8Cells(), c.limit);
        store.Add("first");
        TTerminalView view(nullptr);
        view.SetStore(&store);
        QAccessibleTextInterface* text = TextOf(view);
        ASSERT_NE(text, nullptr);
        mirror = text->text(0, -1);
        for (int i = 0; i < c.lines; ++i) {
            store.AppendToLast(std::to_string(i) + " Привет" + std::string(c.width, 'x'));
            store.Add(i % 5 == 0 ? "" : "next");
            view.StoreChanged();
            if ((i + 1) % c.readEvery == 0) ASSERT_EQ(text->text(0, -1), Joined(store)) << "after line " << i;
        }
        EXPECT_EQ(text->characterCount(), Joined(store).size());
        EXPECT_EQ(mirror, Joined(store));
        EXPECT_GT(events, 0);
        if (c.limit < 8192) EXPECT_GT(store.Dropped(), 0u);
        EXPECT_LE(text->characterCount(), int(TReaderText::kMaxUnits));
        view.SetStore(nullptr);
    }
}

TEST_F(TerminalAccessibleTest, LinesReadBackFromTheLast)
{
    TLineStore store;
    for (const char* line : {"", "nil", "a\rb", "caf\xe9", ""}) store.Add(line);
    TTerminalView view(nullptr);
    view.SetStore(&store);
    QAccessibleTextInterface* text = TextOf(view);
    ASSERT_NE(text, nullptr);
    const std::vector<QString> expected = {QStringLiteral(""), QStringLiteral("caf\uFFFD\n"),
                                           QStringLiteral("a\u240Db\n"), QStringLiteral("nil\n"), QStringLiteral("\n")};
    int start = 0, end = 0;
    std::vector<QString> lines = {text->textAtOffset(text->characterCount(), QAccessible::LineBoundary, &start, &end)};
    while (start > 0) lines.push_back(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end));
    EXPECT_EQ(lines, expected);
    view.SetStore(nullptr);
}

} // namespace
