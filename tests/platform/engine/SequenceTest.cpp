/*
 * Checks when suspended sequences and delayed calls resume as the engine is stepped. Runner's
 * sequences log a line after each kind of wait, often with the frame number, so tests can compare
 * order and timing. Starting a sequence runs it at once up to its first wait; RunFrames then
 * advances time by 1/60 s a frame and resumes whatever is due. The time scale is set through a
 * static call, so the tests that pause it set it back to 1.
 */
#include <gtest/gtest.h>

#include "platform/engine/Api.h"

namespace {

class Runner : public Component {
public:
    std::vector<std::string> log;
    float flag = 0;
    Sequence Seconds(float s) {
        log.push_back("start");
        co_await WaitForSeconds(s);
        log.push_back("after " + std::to_string(Time::frameCount()));
    }
    Sequence Realtime(float s) {
        co_await WaitForSecondsRealtime(s);
        log.push_back("real " + std::to_string(Time::frameCount()));
    }
    Sequence Frames() {
        co_await NextFrame();
        log.push_back("frame " + std::to_string(Time::frameCount()));
        co_await NextFrame();
        log.push_back("frame " + std::to_string(Time::frameCount()));
    }
    Sequence Until() {
        // The condition reads the component through this, so it sees a flag changed after the wait
        // began.
        co_await WaitUntil([this] { return flag > 0; });
        log.push_back("until");
    }
    Sequence Fixed() {
        co_await WaitForFixedUpdate();
        // Records whether the sequence resumed during a fixed step or elsewhere in the frame.
        log.push_back(std::string("fixed ") + (engine().time().inFixedStep ? "in" : "out"));
    }
    Sequence EndOfFrame() {
        co_await WaitForEndOfFrame();
        log.push_back("eof " + std::to_string(Time::frameCount()));
    }
    Sequence Inner() {
        log.push_back("inner begin");
        co_await WaitForSeconds(0.1f);
        log.push_back("inner end");
    }
    Sequence Outer() {
        // The outer sequence goes on only after the inner one has run to its end, including its
        // waits.
        co_await Inner();
        log.push_back("outer after inner");
    }
    Sequence Forever() {
        for (;;) {
            co_await NextFrame();
            log.push_back("tick");
        }
    }
    Sequence StopSelf() {
        log.push_back("a");
        // The body is still running when it stops itself, so it continues to the next co_await and
        // is never resumed from there.
        StopAllSequences();
        co_await NextFrame();
        log.push_back("never");
    }
};

class SequenceTest : public ::testing::Test {
protected:
    Engine engine;
    // Members are initialized in order, so the engine must stay declared above the component it
    // creates.
    Runner* r = engine.CreateEntity("r")->AddComponent<Runner>();
};

TEST_F(SequenceTest, RunsSynchronouslyToFirstWaitThenResumesOnTime) {
    r->StartSequence(r->Seconds(0.5f));
    EXPECT_EQ(r->log, std::vector<std::string>{"start"});
    engine.RunFrames(29);  // 0.483 s
    EXPECT_EQ(r->log.size(), 1u);
    engine.RunFrames(2);
    ASSERT_EQ(r->log.size(), 2u);
    // 0.5 s is 30 frames of 1/60 s.
    EXPECT_EQ(r->log[1], "after 30");
}

TEST_F(SequenceTest, TimeScaleZeroStopsScaledWaitsButNotRealtime) {
    Time::SetTimeScale(0);
    r->StartSequence(r->Seconds(0.1f));
    r->StartSequence(r->Realtime(0.1f));
    engine.RunFrames(60);
    // Frames keep counting while scaled time stands still, and the realtime wait of 0.1 s ends
    // after 6 frames of 1/60 s.
    EXPECT_EQ(r->log, (std::vector<std::string>{"start", "real 6"}));
    Time::SetTimeScale(1);
    // The scaled wait still needs its full 0.1 s, and 7 frames give 0.117 s.
    engine.RunFrames(7);
    EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(SequenceTest, NextFrameWaitsAWholeFrameEvenWhenStartedMidFrame) {
    engine.RunFrames(1);
    r->StartSequence(r->Frames());
    engine.RunFrames(2);
    // Started after frame 1, the first wait ends in frame 2 and the second in frame 3.
    EXPECT_EQ(r->log, (std::vector<std::string>{"frame 2", "frame 3"}));
}

TEST_F(SequenceTest, UntilFixedAndEndOfFrameWaits) {
    r->StartSequence(r->Until());
    r->StartSequence(r->Fixed());
    r->StartSequence(r->EndOfFrame());
    engine.RunFrames(1);  // 1/60 s < one fixed step of 0.02 s
    EXPECT_EQ(r->log, std::vector<std::string>{"eof 1"});
    // Two frames make 0.033 s, enough for the first fixed step.
    engine.RunFrames(1);
    EXPECT_EQ(r->log.back(), "fixed in");
    r->flag = 1;
    engine.RunFrames(1);
    EXPECT_EQ(r->log.back(), "until");
}

TEST_F(SequenceTest, AwaitingASequenceRunsItInside) {
    r->StartSequence(r->Outer());
    EXPECT_EQ(r->log, std::vector<std::string>{"inner begin"});
    // The 0.117 s covers the inner wait of 0.1 s, after which the outer sequence finishes too and
    // leaves nothing waiting.
    engine.RunFrames(7);
    EXPECT_EQ(r->log, (std::vector<std::string>{"inner begin", "inner end", "outer after inner"}));
    EXPECT_EQ(engine.waitingSequenceCount(), 0u);
}

TEST_F(SequenceTest, StopsWithOwnerDeactivationAndDestruction) {
    r->StartSequence(r->Forever());
    engine.RunFrames(2);
    EXPECT_EQ(r->log.size(), 2u);
    r->entity().SetActive(false);
    engine.RunFrames(3);
    EXPECT_EQ(r->log.size(), 2u);
    // Deactivation ends sequences instead of pausing them, so activating the entity later brings
    // nothing back and a new one must be started.
    EXPECT_EQ(r->runningSequenceCount(), 0);
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(r->StartSequence(r->Forever()));  // refused while inactive
        EXPECT_TRUE(capture->Contains(LogLevel::Error, "inactive"));
    }
    r->entity().SetActive(true);
    r->StartSequence(r->Forever());
    // The sequence just started is still waiting here, and destroying its owner has to clear that
    // wait as well.
    engine.Destroy(&r->entity());
    engine.RunFrames(3);
    EXPECT_EQ(engine.waitingSequenceCount(), 0u);
}

TEST_F(SequenceTest, StopFromInsideTakesEffectAtTheNextWait) {
    r->StartSequence(r->StopSelf());
    engine.RunFrames(3);
    EXPECT_EQ(r->log, std::vector<std::string>{"a"});
    EXPECT_EQ(engine.waitingSequenceCount(), 0u);
}

TEST_F(SequenceTest, StopOneSequenceById) {
    auto a = r->StartSequence(r->Forever());
    r->StartSequence(r->Frames());
    r->StopSequence(a);
    engine.RunFrames(3);
    // The stopped sequence never reaches its first tick, while the other one on the same component
    // carries on.
    EXPECT_EQ(r->log, (std::vector<std::string>{"frame 1", "frame 2"}));
}

class Caller : public Component {
public:
    int calls = 0;
    void Ping() { ++calls; }
};

}  // namespace

VC_REGISTER_COMPONENT(Caller) {
    // Registers Ping under a name, which is how Invoke finds it from a string at run time. A name
    // without an entry logs an error, as the test below checks.
    return ComponentDef<Caller>("Test_Caller").Op("Ping", &Caller::Ping);
}

namespace {

TEST(DelayedCalls, InvokeByNameRepeatingAndCancel) {
    Engine engine;
    auto* c = engine.CreateEntity("c")->AddComponent<Caller>();
    // The single call comes at 0.1 s. The repeating one first fires at 0.5 s and then every 0.25
    // s, so by 1.117 s there have been 1 + 3 = 4 calls.
    c->Invoke("Ping", 0.1f);
    c->InvokeRepeating("Ping", 0.5f, 0.25f);
    EXPECT_TRUE(c->IsInvoking("Ping"));
    engine.RunFrames(7);  // 0.117 s
    EXPECT_EQ(c->calls, 1);
    engine.RunFrames(60);  // to 1.117 s: repeats at 0.5, 0.75, 1.0
    EXPECT_EQ(c->calls, 4);
    // Cancels before the next repeat, due at 1.25 s, so another second of frames adds no calls.
    c->CancelInvoke("Ping");
    engine.RunFrames(60);
    EXPECT_EQ(c->calls, 4);
    EXPECT_FALSE(c->IsInvoking());
    ScopedLogCapture capture;
    c->Invoke("NoSuchOperation", 0);
    EXPECT_TRUE(capture->Contains(LogLevel::Error, "NoSuchOperation"));
}

TEST(DelayedCalls, StopWhenTheOwnerDiesAndWaitWhilePaused) {
    Engine engine;
    auto* c = engine.CreateEntity("c")->AddComponent<Caller>();
    int fired = 0;
    c->Invoke([&] { ++fired; }, 0.1f);
    Time::SetTimeScale(0);
    // At normal speed 30 frames would be 0.5 s, well past the delay of 0.1 s.
    engine.RunFrames(30);
    EXPECT_EQ(fired, 0);
    Time::SetTimeScale(1);
    // The call still has its whole delay to wait, and the owner is gone at the end of the next
    // frame, long before it comes due.
    engine.Destroy(&c->entity());
    engine.RunFrames(30);
    EXPECT_EQ(fired, 0);
}

}  // namespace
