/*
 * Checks the order in which queued steps run, and that warming reaches the parts of a widget that
 * was never shown. Steps objects write to the fixture's journal, and a test turns the event loop
 * by hand and compares the journal after a turn. The queue is shared by all tests in the process,
 * so the fixture empties it at the end of each. The warming test counts paints with Part instead
 * and needs no turn.
 */
#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tirak {
namespace {

// Records its steps in a shared journal; wants `steps` of them.
class Steps final : public QObject, public PreparedAhead {
public:
    Steps(std::string name, int steps, std::vector<std::string>& journal)
        : name_(std::move(name)), left_(steps), journal_(journal)
    {
    }
    bool prepareAhead() override
    {
        // Writes the count before it drops: with two steps, "board2" is written and true returned,
        // then "board1" and false.
        journal_.push_back(name_ + std::to_string(left_));
        return --left_ > 0;
    }

private:
    std::string name_;
    int left_;
    // A reference, so the journal must outlive the steps; the fixture's member does, as the steps
    // are locals of the test body.
    std::vector<std::string>& journal_;
};

// The tests count on one call running one step: a timer started again during the step must wait
// for the next call.
void turn() { QCoreApplication::processEvents(); }

class PreparedAheadTest : public ::testing::Test {
protected:
    // The application must exist before the first use of the queue, which takes it as its parent.
    PreparedAheadTest() { viewtesting::application(); }
    ~PreparedAheadTest() override
    {
        // Entries left over from the test body name destroyed objects by now and are passed over.
        // The limit of ten turns keeps a queue that never empties from hanging the run.
        for (int i = 0; i < 10 && !AheadQueue::instance().empty(); ++i)
            turn();
    }
    std::vector<std::string> journal;
};

TEST_F(PreparedAheadTest, OneStepPerTurnInTheOrderAskedAndLaterStepsBehindTheRest)
{
    Steps board("board", 2, journal);
    Steps prices("prices", 1, journal);
    AheadQueue::instance().add(&board);
    AheadQueue::instance().add(&prices);
    AheadQueue::instance().add(&board);
    EXPECT_TRUE(journal.empty()) << "nothing runs before the event loop turns";

    turn();
    // The step left one more to do, so board went back in behind prices; that is why "prices1"
    // comes before "board1".
    EXPECT_EQ(journal, (std::vector<std::string>{"board2"}));
    turn();
    EXPECT_EQ(journal, (std::vector<std::string>{"board2", "prices1"}));
    turn();
    EXPECT_EQ(journal, (std::vector<std::string>{"board2", "prices1", "board1"})) << "asked twice, queued once";
    turn();
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_TRUE(AheadQueue::instance().empty());
}

TEST_F(PreparedAheadTest, WhatIsGoneBeforeItsTurnIsPassedOverAndTheNextRunsInThatTurn)
{
    auto gone = std::make_unique<Steps>("gone", 1, journal);
    Steps panel("panel", 1, journal);
    AheadQueue::instance().add(gone.get());
    AheadQueue::instance().add(&panel);
    EXPECT_TRUE(AheadQueue::instance().queued(gone.get()));
    // The entry stays in the queue, but its QPointer is now null, so runNext skips it without
    // touching the prepared pointer.
    gone.reset();
    turn();
    EXPECT_EQ(journal, (std::vector<std::string>{"panel1"}));
}

TEST_F(PreparedAheadTest, AStepThatWaitsForDataAsksForItsNextTurnWhenTheDataIsIn)
{
    Steps waiting("waiting", 1, journal);
    AheadQueue::instance().add(&waiting);
    turn();
    // Its only step returned false, so runNext did not queue it again.
    EXPECT_FALSE(AheadQueue::instance().queued(&waiting));
    // The data came: the next step is on a later turn, not in the arrival.
    AheadQueue::instance().add(&waiting);
    EXPECT_EQ(journal.size(), 1u);
    // The count is 0 by now, so this step writes "waiting0" and again returns false.
    turn();
    EXPECT_EQ(journal.size(), 2u);
}

// Counts its paints and keeps the size it had at the last one.
class Part final : public QWidget {
public:
    using QWidget::QWidget;
    int painted = 0;
    QSize paintedAt;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++painted;
        paintedAt = size();
    }
};

TEST_F(PreparedAheadTest, WarmingAHiddenWidgetLaysItOutAndPaintsEachVisiblePartOnce)
{
    QWidget page;
    page.resize(300, 200);
    auto* column = new QVBoxLayout(&page);
    // Without margins the innermost part should get the page's full 300 by 200, which the check
    // below compares.
    column->setContentsMargins(0, 0, 0, 0);
    // A second level of layout, so the page's size has to pass through inner to reach the part.
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    auto* part = new Part;
    innerColumn->addWidget(part);
    column->addWidget(inner);
    auto* hidden = new Part(&page);
    hidden->hide();

    Warm::layOut(page);
    Warm::render(page);
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(part->painted, 1);
    EXPECT_EQ(part->paintedAt, QSize(300, 200)) << "laid out without a showing";
    EXPECT_EQ(hidden->painted, 0);

    // Starts at a value no real device has, so the check fails if the painting is never called.
    qreal ratio = 0;
    Warm::paint(2, [&](QPainter& painter) { ratio = painter.device()->devicePixelRatioF(); });
    EXPECT_EQ(ratio, 2) << "at the ratio the picture is shown at";
}

} // namespace
} // namespace tirak
